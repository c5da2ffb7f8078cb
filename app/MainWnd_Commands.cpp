// Rip, file conversion and options commands: each makes a fresh dialog owned by the main window, shows
// it modally, reports a completed run and frees the dialog, whatever it returned.
#include "MainWnd.h"

#include "AppMessage.h"
#include "Converter.h"
#include "Option.h"
#include "Output.h"
#include "Product.h"

#include <QCheckBox>
#include <QLineEdit>

#include <memory>

namespace {

void RunConverter(TfmMainWnd* window, int32_t mode)
{
    const auto dialog = std::make_unique<TfmConverter>(window);
    dialog->Mode = mode;
    if (dialog->exec() != mrOk)
        return;
    vellora::ShowBox(window,
        mode != 0 ? QStringLiteral("Convert WAV to MP3 completed! ")
                  : QStringLiteral("Convert MP3 to WAV completed! "),
        vellora::BoxIcon::Information);
    if (dialog->CheckBox1->isChecked())
        vellora::OpenLocalFile(dialog->FlatEdit2->text());
}

} // namespace

void TfmMainWnd::ImageButton1Click()
{
    NotAvailableYet(QStringLiteral("CD to MP3"));
}

void TfmMainWnd::N31Click()
{
    NotAvailableYet(QStringLiteral("CD to MP3"));
}

void TfmMainWnd::CDtoMP31Click()
{
    NotAvailableYet(QStringLiteral("CD to MP3"));
}

void TfmMainWnd::N41Click()
{
    NotAvailableYet(QStringLiteral("CD to WAV"));
}

void TfmMainWnd::CDtoWAV1Click()
{
    NotAvailableYet(QStringLiteral("CD to WAV"));
}

void TfmMainWnd::WAVtoMP32Click()
{
    RunConverter(this, 1);
}

void TfmMainWnd::MP3toWAV2Click()
{
    RunConverter(this, 0);
}

void TfmMainWnd::ImageButton6Click()
{
    RunConverter(this, 0);
}

void TfmMainWnd::Options2Click()
{
    TfmOptions dialog(this);
    dialog.exec();
}
