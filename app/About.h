// TAboutBox: the About box with the product's name, version, home page and mail address.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class TImage;

class TAboutBox : public QDialog {
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* owner);

    QFrame* Panel1 = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* LabelVersion = nullptr;
    QLabel* LabelHomepage = nullptr;
    TImage* UrlHome = nullptr;
    QLabel* LabelEmail = nullptr;
    TImage* UrlEmail = nullptr;
    QPushButton* FlatButton1 = nullptr;

public Q_SLOTS:
    void UrlHomeClick();
    void UrlEmailClick();

protected:
    void showEvent(QShowEvent* event) override;
};
