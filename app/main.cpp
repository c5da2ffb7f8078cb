// Vellora: rips audio CDs to MP3 and WAV, converts between them and plays CDs.
#include "Application.h"
#include "CommandLine.h"
#include "Startup.h"

int main(int argc, char** argv)
{
    // Help and version need no display, so they are answered before Qt looks for one.
    if (const auto code = vellora::AnswerWithoutWindow(argc, argv))
        return *code;
    TApplication app(argc, argv);
    if (const auto code = vellora::RefuseLeftoverArguments(argc, argv))
        return *code;
    app.setApplicationName(QStringLiteral("Vellora"));
    app.setOrganizationName(QStringLiteral("Vellora"));
    return vellora::RunProgram(app);
}
