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

    // 1 when the mark changed.
    int SetSelected(bool on);
    void ReBind(CVPrimitive* to) { primitive = to; }
    CVGraphModule* GetModule() const;
};
