// The plug-in's message form: a caption, a text, a status (which picture it
// shows) and a code. The deal-blocks work adds its layout and buttons.
#pragma once

#include <QDialog>

class QLabel;

class CMyFormMessage : public QDialog
{
    Q_OBJECT
public:
    CMyFormMessage(const QString& caption, const QString& text, int status, int code, QWidget* parent = nullptr);
    QString text() const;
    int status() const { return m_status; }
    int code() const { return m_code; }

private:
    QLabel* m_text;
    int m_status;
    int m_code;
};
