// The horizontal line: one control point whose price the line keeps, drawn
// as one horizontal-line shape titled with its price. Colour, width and pen
// style live on its property page; it follows its series when history is
// reloaded or prepended, and saves, copies, pastes and undoes itself.
#pragma once

#include "modules/drawingtools/baseclassls.h"

class CLSHLine : public CBaseClassLS
{
    Q_OBJECT

public:
    CLSHLine(CDrawingToolsModule* module, fxDataPointArray* series, long backgroundColor);

    void ShowPropertyPage() override;
    void FillPropertiesByCurrentValues() override;
    void getCountOutShape(lsSizeOutShape* sizes) override;
    int getCountCP() override { return 1; }
    int getCountShapes() override { return 1; }
    int getCPShape(lsControlPointsShapes* record) override;
    void reBined(lsReBined* record) override;
    void updateLS(lsControlPointsShapes* record) override { getCPShape(record); }
    void getNameLS(lsName* out) override;
    void serializeLS(CXMLWorkData* data, bool save) override;
    void ApplyPropertyPage() override;
    void calculat(unsigned kind) override;
    void setStartParam() override;
    void saveStartParam() override;
    void setFocus(bool, long) override {}
    void copyLS(CXMLWorkData* data) override;
    void pasteLS(CXMLWorkData* data, lsListControlPoints* positions) override;
    void deleteWidgetProperty() override { pageShown = false; }
    void createUndo() override;
    void readUndo(void* node) override;
    void writeUndo(void* node, void* step) override;
    void RecalculateAlerts() override {}

    void InitProperty();
    void recalculateCPData(unsigned kind = 0);

    // What the line keeps, for its tests.
    const lsPointShape& point() const { return controlPoint; }
    QColor color() const { return lineColor; }
    int width() const { return lineWidth; }
    eCoreTypeShowPen style() const { return lineStyle; }
    int decimals() const { return precision; }
    int groupMainIndex() const { return groupMain; }
    int groupParametersIndex() const { return groupParameters; }
    int colorItem() const { return itemColor; }
    int widthItem() const { return itemWidth; }
    int styleItem() const { return itemLineStyle; }
    int valueItem() const { return itemValue; }

private:
    void sendUpdateNotice();
    void setItem(int group, int item, const QVariant& value);
    void showSettingsOnPage();
    void writeKeys(CXMLWorkData& node, bool withPoint);
    void readKeys(CXMLWorkData& node);
    int lastIndex() const;
    // Absolute slot of a point from its stored form, and back.
    void toAbsolute(lsPointShape& point, int last) const;
    void toRelative(lsPointShape& point, int last) const;
    void convertShapes(lsControlPointsShapes* record, int last, bool absolute) const;
    void placeFromTime(lsPointShape& point);

    fxDataPointArray* seriesArray;
    lsPointShape controlPoint;
    int precision = 4;
    int pageId = 0;
    int groupMain = 0;
    int itemColor = 0;
    int itemWidth = 0;
    int itemLineStyle = 0;
    int groupParameters = 0;
    int itemValue = 0;
    QColor lineColor;
    eCoreTypeShowPen lineStyle = LS_PEN_SOLID;
    int lineWidth = 1;
    bool valuePending = false;
    bool restorePoint = false;
    float pendingValue = 0;
    bool pasteReset = false;
};
