// Vellora: rips audio CDs to MP3 and WAV, converts between them and plays CDs.
#include "Application.h"
#include "Startup.h"

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Vellora"));
    app.setOrganizationName(QStringLiteral("Vellora"));
    return vellora::RunProgram(app);
}
