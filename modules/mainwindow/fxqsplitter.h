// The main window's vertical splitter, whose handles can each be locked: a
// locked handle ignores drags, so the collapsed news strip keeps its height.
#pragma once

#include <QSplitter>
#include <QSplitterHandle>

class CFxQSplitterHandle : public QSplitterHandle
{
    Q_OBJECT

public:
    CFxQSplitterHandle(Qt::Orientation orientation, QSplitter* parent) : QSplitterHandle(orientation, parent) {}

    bool allowMove() const { return m_allowMove; }
    void setAllowMove(bool allow) { m_allowMove = allow; }

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // A new handle can be dragged until someone locks it.
    bool m_allowMove = true;
};

class CFxQSplitter : public QSplitter
{
    Q_OBJECT

public:
    using QSplitter::QSplitter;

    // An index that names no handle changes nothing (set) or answers false (get).
    void setAllowMoveSplitter(bool allow, int index);
    bool getAllowMoveSplitter(int index) const;

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    QSplitterHandle* createHandle() override;
};
