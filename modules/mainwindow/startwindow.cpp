/*
 * Carries the start choice to and from four keys of a settings node; opening, closing and writing
 * the document stay with the caller, and demo and folder are not kept here.
 */
#include "modules/mainwindow/startwindow.h"

#include "modkit/settings/xmlworkdata.h"

#include <memory>

void CStartWindowData::readStateData(const CXMLWorkData& root, CStartChoice& choice)
{
    std::unique_ptr<CXMLWorkData> node(root.getFirstNode(kNode));
    if (!node)
        return;
    choice.hidden = node->readBool("QUEST", choice.hidden);
    choice.mode = node->readInteger("STATE", choice.mode);
    QString name;
    // Read into a separate text, since the held name serves as the default.
    node->readString("NAME_LAST", choice.lastName, name);
    choice.lastName = name.left(1023);
    node->readString("NAME_SELECT", choice.chosenName, name);
    choice.chosenName = name.left(1023);
}

void CStartWindowData::writeStateData(CXMLWorkData& node, const CStartChoice& choice)
{
    node.writeBool("QUEST", choice.hidden);
    node.writeInteger("STATE", choice.mode);
    node.writeString("NAME_LAST", choice.lastName.left(1023));
    node.writeString("NAME_SELECT", choice.chosenName.left(1023));
}
