// A second process for the settings tests. Usage:
//   vellora-settings-probe write-number NAME VALUE | write-text NAME TEXT | read-number NAME | read-text NAME
// Prints "found VALUE", "absent" or "error: TEXT" (exit 0, 0, 3).
#include "Base.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <exception>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const char* verb = argv[1];
    const char* name = argv[2];
    try {
        if (!std::strcmp(verb, "write-number") && argc == 4) {
            WriteNumber(static_cast<int32_t>(std::strtol(argv[3], nullptr, 10)), name);
            return 0;
        }
        if (!std::strcmp(verb, "write-text") && argc == 4) {
            WriteText(QString::fromUtf8(argv[3]), name);
            return 0;
        }
        if (!std::strcmp(verb, "read-number")) {
            int32_t value = 0;
            if (ReadNumber(value, name))
                std::printf("found %d\n", value);
            else
                std::printf("absent\n");
            return 0;
        }
        if (!std::strcmp(verb, "read-text")) {
            QString text;
            if (ReadText(text, name))
                std::printf("found %s\n", text.toUtf8().constData());
            else
                std::printf("absent\n");
            return 0;
        }
    } catch (const std::exception& error) {
        std::printf("error: %s\n", error.what());
        return 3;
    }
    return 2;
}
