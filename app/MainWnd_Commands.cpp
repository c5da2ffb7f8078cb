// Rip, file conversion and options commands. Not built yet: each says so until its dialog lands.
#include "MainWnd.h"

void TfmMainWnd::ImageButton1Click()
{
    N31Click();
}

void TfmMainWnd::N31Click()
{
    NotAvailableYet(QStringLiteral("CD to MP3"));
}

void TfmMainWnd::CDtoMP31Click()
{
    N31Click();
}

void TfmMainWnd::N41Click()
{
    NotAvailableYet(QStringLiteral("CD to WAV"));
}

void TfmMainWnd::CDtoWAV1Click()
{
    N41Click();
}

void TfmMainWnd::WAVtoMP32Click()
{
    NotAvailableYet(QStringLiteral("WAV to MP3"));
}

void TfmMainWnd::MP3toWAV2Click()
{
    NotAvailableYet(QStringLiteral("MP3 to WAV"));
}

void TfmMainWnd::ImageButton6Click()
{
    MP3toWAV2Click();
}

void TfmMainWnd::Options2Click()
{
    NotAvailableYet(QStringLiteral("Options"));
}
