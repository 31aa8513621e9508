// The chart's proxy of a drawing tool that the drawing-tools module holds.
// Least form; "Chart window D" draws and moves it.
#pragma once

#include <QObject>

class CVGraphModule;
class CVPrimitive;

class CVLineStudy : public QObject
{
public:
    CVLineStudy(CVPrimitive* primitive, void* lsInterface, void* lsObject);
    // Tells the drawing-tools module to drop the tool unless the core keeps it.
    ~CVLineStudy() override;

    bool selected = false;
    CVPrimitive* primitive;
    void* lsInterface;
    void* lsObject;
    bool keepInCore = false;

    // 1 when the mark changed; the drawing tools are told the new focus.
    int SetSelected(bool on);
    // Moves the tool to another series: out of the old one's list and
    // source, into the new one's, and the drawing tools learn its array.
    void ReBind(CVPrimitive* to);
    CVGraphModule* GetModule() const;
};
