#include "Product.h"

#include "AppMessage.h"

#include <QDesktopServices>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

#include <utility>

namespace vellora {

namespace {

// The window that asked for the address being opened: the owner of the box if it cannot be opened.
QPointer<QWidget>& askingWindow()
{
    static QPointer<QWidget> window;
    return window;
}

QString shownTarget(const QUrl& url)
{
    if (url.isLocalFile())
        return QDir::toNativeSeparators(url.toLocalFile());
    if (url.scheme() == QLatin1String("mailto"))
        return url.path();
    return url.toString();
}

void tellUser(const QUrl& url, QWidget* owner)
{
    ShowBox(owner,
        QStringLiteral("The desktop has no program that opens this. Please open it by hand:\n")
            + shownTarget(url),
        BoxIcon::Warning);
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
// Hands addresses to xdg-open and waits for its verdict in the background. The toolkit would start it
// detached and never learn that no handler was found. A handler that keeps running (a browser started in
// the foreground) is never stopped by us, not even when the program ends.
class XdgOpener : public QObject {
    Q_OBJECT

public:
    explicit XdgOpener(QString program)
        : program_(std::move(program))
    { }

public Q_SLOTS:
    void open(const QUrl& url)
    {
        auto* process = new QProcess; // no parent: it must outlive us while its handler runs
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->setInputChannelMode(QProcess::ForwardedInputChannel);
        const QPointer<QWidget> owner = askingWindow();
        // One verdict per address: a program that cannot be started reports no end of its own.
        connect(process, &QProcess::errorOccurred, process, [process, url, owner](QProcess::ProcessError e) {
            if (e != QProcess::FailedToStart || process->property("told").toBool())
                return;
            process->setProperty("told", true);
            tellUser(url, owner);
            process->deleteLater();
        });
        connect(process, &QProcess::finished, process,
            [process, url, owner](int code, QProcess::ExitStatus status) {
                if ((status != QProcess::NormalExit || code != 0) && !process->property("told").toBool()) {
                    process->setProperty("told", true);
                    tellUser(url, owner);
                }
                process->deleteLater();
            });
        process->start(program_, { url.toString(QUrl::FullyEncoded) });
    }

private:
    QString program_;
};
#endif

void openUrl(const QUrl& url, QWidget* owner)
{
    askingWindow() = owner;
    const bool handed = QDesktopServices::openUrl(url);
    askingWindow() = nullptr;
    if (!handed)
        tellUser(url, owner);
}

} // namespace

void InstallDesktopOpener(const QString& opener)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QString program
        = opener.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("xdg-open")) : opener;
    if (program.isEmpty())
        return; // the toolkit's own search; it reports when it finds nothing
    static XdgOpener* installed = nullptr; // lives as long as the program
    const char* const schemes[] = { "http", "https", "mailto", "file" };
    if (installed) {
        for (const char* scheme : schemes)
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        delete installed;
    }
    installed = new XdgOpener(program);
    for (const char* scheme : schemes)
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), installed, "open");
#else
    (void)opener;
#endif
}

void OpenAddress(const QString& address, QWidget* owner)
{
    openUrl(QUrl(address, QUrl::TolerantMode), owner);
}

void OpenLocalFile(const QString& path, QWidget* owner)
{
    openUrl(QUrl::fromLocalFile(path), owner);
}

} // namespace vellora

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include "Product.moc"
#endif
