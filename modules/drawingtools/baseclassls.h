// The base of every drawing tool: the state all tools share, harmless
// defaults for every request the module routes to a tool, the helpers of a
// tool's property page, and the tool's price alerts. A tool's address is
// its handle; the tool is also the model of its own property page.
#pragma once

#include "modkit/gui/propertyhead.h"
#include "modkit/records/linestudyrecords.h"
#include "modkit/records/mainwindowrecords.h"
#include "modules/drawingtools/datadpa.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

// These six are named below only through pointers or references, so declarations are enough here;
// code that looks inside one must include its full header itself.
class CDrawingToolsModule;
class CXMLWorkData;
class QDateTime;
class QLabel;
class QPushButton;
class CMyPropertyFrame;

// Default alerts a tool can be given: plain texts of this module, not a record.
struct defaultAlertEntry
{
    QString name;
    QString code;
    int32_t enable = 0;
    int32_t condition = 0;
    int32_t direct = 0;
};
// The list only points at its entries and holds no copy, so the array must outlive every use of
// the list. A default-built list has a count of 0 and a null pointer, so test the count before
// reading.
struct defaultAlertsList
{
    QString alertName;
    QString toolName;
    QString instrument;
    int32_t count = 0;
    const defaultAlertEntry* entries = nullptr;
};

// QObject has to stay the first base, because moc requires it. CPropertyHead then sits at another
// address within the object, so a handle passed as void* must be cast back to exactly the type it
// was made from, or calls land on the wrong base.
class CBaseClassLS : public QObject, public CPropertyHead
{
    Q_OBJECT

public:
    CBaseClassLS(CDrawingToolsModule* module, void* ownerHandle, long extra);
    // Virtual through QObject, so deleting a tool through a base pointer also runs the derived
    // destructor. A void* handle must be cast back first.
    ~CBaseClassLS() override;

    virtual void ShowPropertyPage() {}
    virtual void RollbackPropertyChanges() {}
    virtual void FillPropertiesByCurrentValues() {}
    virtual bool IsReady() const { return ready; }
    // Defaults that take a record leave it untouched. Whoever sends the request must fill the
    // record beforehand, or it reads its own uninitialised bytes as the answer.
    virtual void getCountOutShape(lsSizeOutShape*) {}
    virtual int getCountCP() { return 0; }
    virtual int getCountShapes() { return 0; }
    // The 0 is returned without writing any control point or shape, so the record alone does not
    // tell a caller that nothing was done.
    virtual int getCPShape(lsControlPointsShapes*) { return 0; }
    virtual void reBined(lsReBined*) {}
    virtual void updateLS(lsControlPointsShapes*) {}
    virtual void getNameLS(lsName*) {}
    virtual void getPrecLS(int* out);
    // save: true writes the tool into the node, false reads it back.
    virtual void serializeLS(CXMLWorkData*, bool) {}
    virtual void ApplyPropertyPage() {}
    virtual void isDelProperty() {}
    virtual void calculat(unsigned) {}
    virtual void ChangeTableRow(int, QString) {}
    virtual void setStartParam() {}
    virtual void saveStartParam() {}
    virtual void changeColor(QColor) {}
    virtual void setFocus(bool, long) {}
    virtual void copyLS(CXMLWorkData*) {}
    virtual void pasteLS(CXMLWorkData*, lsListControlPoints*) {}
    virtual void deleteWidgetProperty() {}
    virtual void createUndo() {}
    virtual void readUndo(void*) {}
    virtual void writeUndo(void*, void*) {}
    virtual void RecalculateAlerts() {}

    static long getDateTimeToLong(const QDateTime& moment);
    CXMLWorkData* getUndoXmlWorkData(void* node);
    int SetPropertyEnable(bool enable);
    int AddPropertyTypeLine(int group, const QString& name, const QString& hint, eCoreTypeShowPen pen);
    eCoreTypeShowPen GetPropertyTypeLine(int group, int item);
    void SetPropertyTypeLine(int group, int item, eCoreTypeShowPen pen);
    int AddPropertyBinding(int group, const QString& name, const QString& hint, fxDataPointArray* array,
                           eCandleField field, bool allowNone);
    eCandleField GetPropertyBinding(int group, int item);
    void SetPropertyBinding(int group, int item, eCandleField field);
    eCandleField GetCurrentBinding(fxDataPointArray* array, eCandleField field, bool allowNone);
    static QString floatToStr(int precision, float value);
    void roundShape(int precision, lsControlPointsShapes* shapes);
    void roundCP(int precision, lsControlPointsShapes* shapes);
    QString& CreateNameForCP(QString& out, int index);
    static void copyStringToUsn(unsigned short* dest, const char* text, unsigned length);
    using CPropertyHead::AddPropertyWidget;
    // This overload would hide the ones of CPropertyHead with the same name; the using declaration
    // above keeps them callable on a tool.
    int AddPropertyWidget(int group, const QString& name, const QString& hint, int width, int height);

    // ---- price alerts ----
    void getCountAlerts(alertItem* request);
    void getListAlerts(alertItem* request);
    void delListAlerts(alertItem* given);
    void changeAlertList(alertItem* given);
    void addAlert(const alertItemData* alert);
    void delAlert(const alertItemData* alert);
    void chgAlert(const alertItemData* alert);
    void addAlertList();
    void delAlertList();
    void setAlert();
    void setPropertyAlertButton(int, int);
    void createDefaultAlert(const defaultAlertsList* list);
    void writeAlerts(CXMLWorkData* node);
    void readAlerts(CXMLWorkData* node);
    int InitRecalcAlertData(recalcAlertData& data, double& lastClose);
    void recalcAlert(recalcAlertData* data);
    // Not virtual: a call through a CBaseClassLS pointer does nothing, even where a derived class
    // declares the same function.
    void addShapeAlert(float, float) {}
    // Hands out a reference to the tool's own record, not a copy: it follows later alert changes
    // and dies with the tool.
    const alertItem& alertHead() const { return alerts; }

    CDrawingToolsModule* module;
    void* ownerHandle;
    void* mainWindow = nullptr;
    // As a member rather than a local, the record keeps its address for the tool's whole life.
    fxwcChangeShow changeNotice;
    bool deleteRequested = false;
    bool calculating = false;
    bool pageShown = false;
    bool firstShow = true;
    QStringList penStyleTexts;
    QStringList bindingTexts;
    int alertButtonGroup = 0;
    int alertButtonItem = 0;
    // Null unless a constructor or a later step sets it, so code that can run early must test it.
    lsdata::CDataDpa* dataArray = nullptr;
    CMyPropertyFrame* alertFrame = nullptr;
    QPushButton* alertButton = nullptr;
    QLabel* alertLabel = nullptr;
    double prevPrice = 9999999.0;

public slots:
    void clickAlertButton();

protected:
    // Sends through the module's callback; 0 when the module has none.
    int sendTo(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam) const;
    void sendChangeNotice(const char* text);
    QString trLS(const char* key) const;
    void reshowItem(PROPERTY* item);

    alertItem alerts;
    // IsReady returns this by default. It starts false and is protected, so derived tools can
    // change it while outsiders only ask.
    bool ready = false;

private:
    void oneAlertNotice(int message, const alertItemData* alert);
    QString penText(eCoreTypeShowPen pen) const;
};
