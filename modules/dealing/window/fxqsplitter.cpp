#include "modules/dealing/window/fxqsplitter.h"

#include "modkit/settings/xmlworkdata.h"

#include <QList>

#include <algorithm>
#include <memory>

CFxQSplitter::CFxQSplitter(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent)
{
    setObjectName(QStringLiteral("CFxQSplitter"));
}

void CFxQSplitter::Serialize(CXMLWorkData* parent, int load)
{
    if (!parent || (load != 0 && load != 1))
        return;
    const std::unique_ptr<CXMLWorkData> node(parent->createNode("SP_POSITION", 0));
    if (!node)
        return;
    if (load == 1) {
        // A workspace edited by hand may carry negative heights, and a
        // splitter lower than the margin makes the default negative too:
        // neither is a size a part can have.
        const int first = std::max(0, node->readInteger("FIRSTWIDGET", height() - DefaultUpperMargin));
        const int last = std::max(0, node->readInteger("LASTWIDGET", DefaultLowerHeight));
        setSizes({first, last});
        return;
    }
    const QList<int> current = sizes();
    node->writeInteger("FIRSTWIDGET", current.value(0));
    node->writeInteger("LASTWIDGET", current.value(1));
    node->writeParameters();
}

void CFxQSplitter::resizeForScroll(int width, int height)
{
    resize(width, height);
}
