// Touches every element and attribute of a parsed document, so that a reader
// that left a dangling or half-made node shows under the sanitizers.
#pragma once

#include "core/xml/xmldocument.h"

#include <QVector>

namespace fuzz {

inline int walkDocument(const CCoreXmlNode* root)
{
    int total = 0;
    QVector<const CCoreXmlNode*> pending;
    if (root)
        pending.append(root);
    while (!pending.isEmpty()) {
        const CCoreXmlNode* node = pending.takeLast();
        total += node->Name().size() + node->Text().size();
        for (const CCoreXmlAttribute* attribute : node->Attributes())
            total += attribute->name.size() + attribute->value.size();
        for (const auto& list : node->Children())
            for (const CCoreXmlNode* child : list)
                pending.append(child);
    }
    return total;
}

} // namespace fuzz
