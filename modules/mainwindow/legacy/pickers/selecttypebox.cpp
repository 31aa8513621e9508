/*
 * Shows up to three quote types on radio buttons and reports the checked one by text or by
 * position. setText does the main work: it normalises the offered texts, hides buttons without a
 * text and then repairs the choice, so that a shown button is checked whenever there is one. The
 * buttons exclude each other as siblings, so checking one unchecks the others.
 */
#include "modules/mainwindow/legacy/pickers/selecttypebox.h"

#include "modules/mainwindow/legacy/pickers/pickerlook.h"

#include <QHBoxLayout>
#include <QPalette>
#include <QRadioButton>

selectTypeBox::selectTypeBox(QWidget* parent, const char* name)
    : QGroupBox(parent)
    , m_first(new QRadioButton(QString(), this))
    , m_second(new QRadioButton(QString(), this))
    , m_third(new QRadioButton(QString(), this))
{
    legacy::setWhiteFrame(this);
    setObjectName(QString::fromLatin1(name));
    // Nothing can be picked until setText has supplied a text for the button.
    for (QRadioButton* button : {m_first, m_second, m_third})
        button->setEnabled(false);
    m_second->setChecked(true);
    for (QRadioButton* button : {m_first, m_second, m_third}) {
        QPalette palette = button->palette();
        for (int group = 0; group < QPalette::NColorGroups; ++group)
            palette.setColor(QPalette::ColorGroup(group), button->backgroundRole(), legacy::pickerBackground());
        button->setPalette(palette);
    }
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_first);
    layout->addWidget(m_second);
    layout->addWidget(m_third);
    setContentsMargins(0, 0, 0, 0);
}

QRadioButton* selectTypeBox::button(int index) const
{
    switch (index) {
    case 0:
        return m_first;
    case 1:
        return m_second;
    case 2:
        return m_third;
    default:
        return nullptr;
    }
}

void selectTypeBox::setText(const QString& first, const QString& second, const QString& third)
{
    const QLatin1String ask("ASK");
    // Must be read before the texts are replaced; the comparison further down needs the previous
    // state.
    const bool wasAsk = m_first->text().toUpper() == ask;
    QString a = first;
    QString b = second;
    QString c = third;
    const auto any = [&](QLatin1String word) {
        return a.toUpper() == word || b.toUpper() == word || c.toUpper() == word;
    };
    // The texts are replaced by position, not moved: a provider that lists
    // Bid first still shows Ask on the first button.
    if (any(ask)) {
        if (!a.isEmpty())
            a = QStringLiteral("Ask");
        if (!b.isEmpty())
            b = QStringLiteral("Bid");
        if (!c.isEmpty())
            c = QStringLiteral("Middle");
    } else if (any(QLatin1String("LAST"))) {
        if (!a.isEmpty())
            a = QStringLiteral("Last");
        if (!b.isEmpty())
            b = QStringLiteral("Proc");
        if (!c.isEmpty())
            c = QString();
    }
    m_first->setText(a);
    m_second->setText(b);
    m_third->setText(c);

    if (!a.isEmpty()) {
        m_first->setEnabled(true);
        m_first->show();
    } else {
        // The choice made here is provisional: the neighbour may be hidden as well, which the last
        // step of this method settles.
        m_first->hide();
        m_second->setChecked(true);
    }
    if (!b.isEmpty()) {
        m_second->setEnabled(true);
        m_second->show();
    } else {
        m_second->hide();
        m_first->setChecked(true);
    }
    if (!c.isEmpty()) {
        m_third->setEnabled(true);
        m_third->show();
    } else {
        m_third->hide();
    }

    // The default is set only when the kind of texts changes: the second button on entering
    // Ask/Bid, the first on leaving it. Moving between two Ask/Bid instruments keeps the user's
    // choice.
    const bool isAsk = a.toUpper() == ask;
    if (isAsk && !wasAsk)
        m_second->setChecked(true);
    else if (!isAsk && wasAsk)
        m_first->setChecked(true);

    // A hidden checked button would leave no active type, and every "Add" or
    // drag would then quietly carry nothing: the first shown button takes it.
    QRadioButton* checked = m_first->isChecked() ? m_first : m_second->isChecked() ? m_second : m_third;
    // If Middle was checked and the next instrument offers only Ask and Bid, the third button is
    // hidden and Ask takes over. isHidden looks at the button's own state, so this also works
    // while the box is not on screen. With no texts at all, nothing is shown and the choice stays
    // as it is.
    if (checked->isHidden()) {
        for (QRadioButton* button : {m_first, m_second, m_third})
            if (!button->isHidden()) {
                button->setChecked(true);
                break;
            }
    }
}

QString selectTypeBox::getActiveText() const
{
    if (m_first->isChecked())
        return m_first->text();
    if (m_second->isChecked())
        return m_second->text();
    return m_third->text();
}

// Button 2 is the fallback, so 2 is also the answer when no button is checked.
int selectTypeBox::getActiveIndexText() const
{
    if (m_first->isChecked())
        return 0;
    if (m_second->isChecked())
        return 1;
    return 2;
}
