// The objects of a chart window that hang on one instrument (its
// indicators, theirs, and the strategy tester's signs) as a tree in an XML
// node, and such a tree made again in a window. Templates keep it; an
// outside strategy tester copies and pastes it.
#pragma once

class CVGraphWidget;
class CVPrimitive;
class CXMLWorkData;
struct coreStCopyPasteData;

namespace StSerialize {

// Paste modes: ordinary indicators only, those below a tester sign only, or both.
enum PasteMode : int { PasteOrdinary = 0, PasteBelowSign = 1, PasteAll = 2 };

int WriteToXml(CVGraphWidget* window, CXMLWorkData* node, CVPrimitive* instrument);
// The window's only candle series; 0 with none or several.
int WriteToXml(CVGraphWidget* window, const coreStCopyPasteData* record);
// Below the given instrument (or the window's first price series) in mode 2; 1 when the node held a tree.
int ReadFromXml(CVGraphWidget* window, CXMLWorkData* node, CVPrimitive* instrument);
bool ReadFromXml(CVGraphWidget* window, const coreStCopyPasteData* record);

} // namespace StSerialize
