// The terminal's undo history. The core keeps, for each step, the XML
// snapshots that the owning module wrote, and hands them back to that module
// when the user asks for undo. There is no redo and nothing is written to disk.
#pragma once

#include "core/app/coreexception.h"
#include "modkit/records/corerecords.h"
#include "modkit/records/xmlrecords.h"

#include <list>
#include <memory>
#include <vector>

class CCore;
class CCoreXmlDocument;

class UndoException : public CoreException
{
public:
    explicit UndoException(const std::string& text) : CoreException(text) {}
};

// An owned byte buffer holding a snapshot's XML text.
class CUndoMemoXml
{
public:
    CUndoMemoXml() = default;
    CUndoMemoXml(const void* data, int size);
    CUndoMemoXml(const CUndoMemoXml& other);
    CUndoMemoXml& operator=(const CUndoMemoXml& other);
    ~CUndoMemoXml();

    void CopyMemo(const void* data, int size);
    void ShiftMemo(int size);
    void clear();

    unsigned char* data() const { return m_data; }
    int size() const { return m_size; }

private:
    unsigned char* m_data = nullptr;
    int32_t m_size = 0;
};

class CUndoXmlData
{
public:
    enum State { New = 0, Stored = 1, Writing = 2, Replaying = 3 };

    CUndoXmlData();
    ~CUndoXmlData();
    CUndoXmlData(const CUndoXmlData&) = delete;
    CUndoXmlData& operator=(const CUndoXmlData&) = delete;

    void startCreateUndo();
    void storeUndo();
    void startUndo();
    void discardUndo();

    CCoreXmlDocument* document = nullptr;
    CUndoMemoXml image;
    int32_t state = New;
    CORE_OBJECT_SYSTEM object;
};

class CUndoStep
{
public:
    CUndoStep();

    CORE_OBJECT_SYSTEM owner;
    unsigned short name[255];
    CORE_OBJECT_SYSTEM object;
    CUndoXmlData main;
    std::vector<std::unique_ptr<CUndoXmlData>> extras;
    std::vector<coreUndoEntry> entries;
};

class CUndoSystem
{
public:
    explicit CUndoSystem(CCore* core);
    ~CUndoSystem();
    CUndoSystem(const CUndoSystem&) = delete;
    CUndoSystem& operator=(const CUndoSystem&) = delete;

    void Register();
    void NotifyChanged();
    bool IsBusy() const;

    void CreateStep(coreCreateUndo* record, int extra);
    void StoreStep(void* handle);
    void DoUndo();
    void DropStep(void* handle);
    void Rebind(const coreUndoRebind* record);
    void LastStep(coreUndoStepInfo* info) const;
    int32_t Count() const { return int32_t(m_history.size()); }
    void List(coreUndoStepList* list) const;
    void Clear();
    void DropOwner(const CORE_OBJECT_SYSTEM* owner);

    void* EventId() const { return m_eventId; }

private:
    std::list<std::unique_ptr<CUndoStep>>::iterator find(void* handle);
    static void fillStepInfo(const CUndoStep& step, coreUndoStepInfo& info);

    CCore* m_core;
    std::list<std::unique_ptr<CUndoStep>> m_history; // newest first
    FXEvent m_event;
    void* m_eventId = nullptr;
};
