// Instruments' names come from the server. A name that looks like markup
// is shown as it stands in every line that names the instrument: it never
// bolds, underlines or breaks the line.
#pragma once

#include "modules/dealing/model/instrument.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>

#include <cstring>

namespace dealingtest {
// Gives an instrument a name that looks like markup, "<b>" before the name
// it had (a name of at most four characters, as the field is seven wide).
inline void GiveMarkupName(CInstrument* instrument)
{
    wire::Instrum record = instrument->record();
    char name[sizeof(record.name) + 1] = {};
    std::memcpy(name, record.name, sizeof(record.name));
    std::memset(record.name, 0, sizeof(record.name));
    std::memcpy(record.name, "<b>", 3);
    std::strncpy(record.name + 3, name, sizeof(record.name) - 3);
    instrument->setRecord(record);
}

// Whether a label shows its text as it stands, never read as markup: the
// same picture as a label of plain text alike.
inline bool ShownAsItStands(QLabel* label)
{
    QLabel twin(label->parentWidget());
    twin.setTextFormat(Qt::PlainText);
    twin.setFont(label->font());
    twin.setPalette(label->palette());
    twin.setAutoFillBackground(label->autoFillBackground());
    twin.setStyleSheet(label->styleSheet());
    twin.setAlignment(label->alignment());
    twin.setWordWrap(label->wordWrap());
    twin.setIndent(label->indent());
    twin.setMargin(label->margin());
    twin.setContentsMargins(label->contentsMargins());
    twin.setFrameStyle(label->frameStyle());
    twin.setText(label->text());
    twin.setGeometry(label->geometry());
    return twin.grab().toImage() == label->grab().toImage();
}
} // namespace dealingtest
