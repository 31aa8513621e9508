/*
 * Saves and restores the sizes of the two parts and supplies a default division when none is
 * stored. Serialize applies the stored sizes or sets m_defaultPending; while that is set,
 * resizeEvent works the default out again from the current height.
 */
#include "modules/dealing/window/fxqsplitter.h"

#include "modkit/settings/xmlworkdata.h"

#include <QList>
#include <QResizeEvent>

#include <algorithm>
#include <limits>
#include <memory>

CFxQSplitter::CFxQSplitter(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent)
{
    setObjectName(QStringLiteral("CFxQSplitter"));
    // setSizes() does not emit splitterMoved, so applying the default leaves the flag as it is.
    connect(this, &QSplitter::splitterMoved, this, [this] { m_defaultPending = false; });
}

// A height of 400 asks for 290 and 100; a height of 80 asks for 0 and 100.
void CFxQSplitter::applyDefaultDivision()
{
    // A splitter lower than the margin makes the default negative: no size
    // a part can have.
    setSizes({std::max(0, height() - DefaultUpperMargin), DefaultLowerHeight});
}

void CFxQSplitter::resizeEvent(QResizeEvent* event)
{
    QSplitter::resizeEvent(event);
    if (!m_defaultPending)
        return;
    applyDefaultDivision();
    if (isVisible())
        m_defaultPending = false;
}

void CFxQSplitter::Serialize(CXMLWorkData* parent, int load)
{
    if (!parent || (load != 0 && load != 1))
        return;
    const std::unique_ptr<CXMLWorkData> node(parent->createNode("SP_POSITION", 0));
    if (!node)
        return;
    if (load == 1) {
        // A value no size would have, so that a stored 0, a collapsed part, differs from a missing
        // entry.
        constexpr int Missing = std::numeric_limits<int>::min();
        const int first = node->readInteger("FIRSTWIDGET", Missing);
        const int last = node->readInteger("LASTWIDGET", Missing);
        if (first == Missing && last == Missing) {
            applyDefaultDivision();
            m_defaultPending = true;
            return;
        }
        // One stored size is enough to count as a division; the other then takes its default.
        m_defaultPending = false;
        // A workspace edited by hand may carry negative heights: no size a
        // part can have.
        setSizes({std::max(0, first == Missing ? height() - DefaultUpperMargin : first),
                  std::max(0, last == Missing ? int(DefaultLowerHeight) : last)});
        return;
    }
    const QList<int> current = sizes();
    // value() yields 0 for a part the splitter does not have.
    node->writeInteger("FIRSTWIDGET", current.value(0));
    node->writeInteger("LASTWIDGET", current.value(1));
    node->writeParameters();
}

void CFxQSplitter::resizeForScroll(int width, int height)
{
    resize(width, height);
}
