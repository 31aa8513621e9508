// The settings' number fields under the rule of refused keys (CTypingRun):
// a note at the field names what was not taken.
#pragma once

#include <QDoubleValidator>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class CRefusedKeys;
class CTypingRun;
class QAbstractSpinBox;
class QLineEdit;
class QLocale;
class QWidget;

namespace refusedkeys {
// True when text holds the locale's group separator or a blank: the
// settings never show groups, and a group mark in them only ever turns a
// decimal fraction into more whole digits (or makes the text unreadable).
bool holdsGroupMark(const QString& text, const QLocale& locale);

// The longest head of text that reads as a number (the locale's form, then
// the C form); rest gets what follows it. False when no head reads.
bool readHead(const QString& text, double* value, QString* rest);

// Puts a whole-number field under the rule: its validator refuses group
// marks too, and a CRefusedKeys watches its keys. keyTarget as for
// CRefusedKeys.
CRefusedKeys* guard(QLineEdit* edit, QWidget* keyTarget = nullptr);
// The same for a spin box's own line edit.
CRefusedKeys* guardSpinBox(QAbstractSpinBox* box);
} // namespace refusedkeys

// Another validator's rule, with group marks refused.
class CGroupFreeValidator : public QValidator
{
public:
    CGroupFreeValidator(const QValidator* inner, QObject* parent);
    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

private:
    QPointer<const QValidator> m_inner;
};

// A real-number validator for the settings' fields: the locale's decimal
// mark or "." (the C form the fields read too) before the decimals, and no
// group marks.
class CNumberValidator : public QDoubleValidator
{
public:
    explicit CNumberValidator(QObject* parent);
    CNumberValidator(double bottom, double top, int decimals, QObject* parent);

    State validate(QString& input, int& pos) const override;
};

class CRefusedKeys : public QObject
{
    Q_OBJECT
public:
    // Watches the keys typed into edit. They reach keyTarget first (the spin
    // box that holds the edit, or the edit itself when null). Owned by edit.
    explicit CRefusedKeys(QLineEdit* edit, QWidget* keyTarget = nullptr);

    // A sentence said after the refusal in every note (what the field takes).
    void setForm(const QString& sentence) { m_form = sentence; }

    // What was not taken since the last clear (or since the user typed the
    // number anew), as typed runs or pastes.
    QStringList notTaken() const;
    void clear();
    // The last note shown at the field.
    QString lastNote() const { return m_lastNote; }

    // Shows at the field what was not taken (and keeps it among notTaken);
    // also for a text the field held but its owner could not read.
    void tell(const QString& what);

signals:
    void refused(const QString& what);

private:
    void note(const QString& what);

    CTypingRun* m_typing;
    QPointer<QWidget> m_target;
    QString m_form;
    QString m_lastNote;
    // What the owner could not read, told beside the typing's refusals.
    QStringList m_told;
};
