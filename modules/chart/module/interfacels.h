// The chart's calls to the drawing-tools module about its tool objects:
// each builds one record, sends it to the drawing-tools interface the
// caller names and turns the answer into a value. The creation record is
// kept and reused, so creating tools allocates nothing per call.
#pragma once

#include "modkit/records/dparecords.h"

class CModule;
class CVLineStudy;
class CVPrimitive;
class QString;
struct lsControlPointsShapes;
struct lsSizeOutShape;

namespace Interface {

class Ls
{
public:
    explicit Ls(CModule* module) : m_module(module) {}

    // The record after the call, with the new object and its counts;
    // valid until the next call.
    lsCreateObject* CreateObject(const char* name, CVPrimitive* primitive, void* tools);
    int DeleteObject(void* tools, void* object);
    int GetCountControlPoint(void* tools, void* object);
    int GetCountShape(void* tools, void* object);
    int GetCountOutShape(void* tools, void* object, lsSizeOutShape* sizes);
    int GetListControlPointer(void* tools, void* object, lsControlPointsShapes* shapes);
    // The display name into text, the kind name into name (255 bytes) when given.
    int GetName(void* tools, void* object, char* name, QString& text);
    int Focus(CVLineStudy* tool, int value);
    // Decimals of the tool's values; 4 when nobody answers.
    int GetPrecision(void* tools, void* object);

private:
    int send(void* target, int message, const void* wparam, const void* lparam);

    CModule* m_module;
    lsCreateObject m_create{};
};

} // namespace Interface
