#include "modules/dealing/deal/formmessage.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CMyFormMessage::CMyFormMessage(const QString& caption, const QString& text, int status, int code, QWidget* parent)
    : QDialog(parent), m_text(new QLabel(text, this)), m_status(status), m_code(code)
{
    setObjectName(QStringLiteral("CMyFormMessage"));
    setWindowTitle(caption);
    m_text->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
}

QString CMyFormMessage::text() const
{
    return m_text->text();
}
