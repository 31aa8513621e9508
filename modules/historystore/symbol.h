// One stored series: instrument, period, quote type and provider, the
// columns of its points, and the history file beneath it.
#pragma once

#include "modkit/records/dparecords.h"
#include "modkit/records/historystorerecords.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

class CSDTFile;

class CSymbol
{
public:
    // A series to be loaded from an existing file.
    CSymbol(const QString& path, bool readOnly);
    // A new series; its views are added before Create.
    CSymbol(const QString& name, const namePeriod& period, const QString& secondName, const QByteArray& quoteType,
            const QString& provider, bool readOnly);
    ~CSymbol();
    CSymbol(const CSymbol&) = delete;
    CSymbol& operator=(const CSymbol&) = delete;

    int InsertDataPointView(int type, const QByteArray& name);
    // The columns the store gives every series of that period: Value and
    // Volume for ticks, Open, High, Low, Close and Volume otherwise, all floats.
    void InsertStoreViews();
    // True when the views are those InsertStoreViews gives for the period,
    // so a requester's candle or tick buffer is a run of points.
    bool HasStoreLayout() const;

    int GetDataPointSize() const { return 4 + m_valuesSize; }
    int GetHeaderSize() const;
    qint64 GetDataPointCount();

    // Path of the file in the folder (made a provider folder): the file name
    // is the instrument name, "_", the period part and ".cjd", with every
    // character that cannot stand in a file name written as %XX.
    QString FilePath(const QString& folder) const;
    // The period and quote type part of the file name ("I5_Bid", "D_Bid").
    QByteArray MakeFileName() const;

    // Makes or reopens the file in the folder and writes the header; false
    // when the file cannot be written or its name cannot be a file.
    bool Create(const QString& folder);
    bool LoadProperties();
    // Opens the file with the symbol's read-only flag.
    bool OpenFile();

    // Reads points into the request's buffer; count in is the buffer's
    // capacity, out the points read. False when the points could not all be read.
    bool GetData(GET_SYMBOL_DATA_REQUEST* request);
    // The number of points a read of the request would deliver, into its count.
    bool GetDataCount(GET_SYMBOL_DATA_REQUEST* request);
    // Merges points into the file; equal times replace. False on a failed write.
    bool InsertData(int count, const char* points);

    const QString& Name() const { return m_name; }
    const QString& SecondName() const { return m_secondName; }
    const namePeriod& Period() const { return m_period; }
    const QByteArray& QuoteType() const { return m_quoteType; }
    const QString& Provider() const { return m_provider; }
    float PriceStep() const { return m_priceStep; }
    bool IsReadOnly() const { return m_readOnly; }
    const QList<DATA_POINT_VIEW>& Views() const { return m_views; }
    const QList<QPair<QByteArray, QByteArray>>& Descriptions() const { return m_descriptions; }
    CSDTFile* File() const { return m_file.get(); }

    // Header loading fills the fields through these.
    void setNames(const QString& name, const QString& secondName, const QByteArray& quoteType, const QString& provider);
    void setPeriod(const namePeriod& period) { m_period = period; }
    void setPriceStep(float step) { m_priceStep = step; }
    void addDescription(const QByteArray& name, const QByteArray& value) { m_descriptions.append({name, value}); }
    void clearDescriptions() { m_descriptions.clear(); }
    void clearViews();

    // Longest name a header field holds, in bytes of its 8-bit form.
    static bool FitsField(const QString& text);
    // Writes the bytes of text that cannot stand in a file or folder name as %XX.
    static QString EncodeFileName(const QByteArray& text);

private:
    bool readRange(qint64 start, qint64 count, GET_SYMBOL_DATA_REQUEST* request);
    bool insertSlow(qint64 count, const char* points, std::vector<char>& appended, qint64 appendedCount);

    QList<DATA_POINT_VIEW> m_views;
    int m_valuesSize = 0;
    std::unique_ptr<CSDTFile> m_file;
    QString m_name;
    QString m_secondName;
    namePeriod m_period{};
    QByteArray m_quoteType;
    QString m_provider;
    QList<QPair<QByteArray, QByteArray>> m_descriptions;
    float m_priceStep = 0.0001f;
    bool m_readOnly = true;
};
