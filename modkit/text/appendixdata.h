// Growable byte buffer of the line protocols and the INI files: bytes are
// appended at the end, searched for short texts and cut from the front.
#pragma once

class appendixData
{
public:
    explicit appendixData(int capacity);
    ~appendixData();
    appendixData(const appendixData&) = delete;

    bool IsEmpty() const;
    int operator[](int position) const;

    int getDataFromBuff(char* destination, int* size) const;
    int findData(int& from, const char* text, int* end) const;
    int findData(const char* text, int* end) const;
    int findLineData(int* end) const;
    int findHTTPData(int* end) const;
    int findPointData(int* end) const;
    int findSpaceData(int* end) const;
    int findOneStr(int& from, char* destination, int size) const;

    int moveForvardBufer(int extra, int atEnd);
    int increaseBuffer(const char* bytes, int count);
    int insertData(int position, const char* text);
    int replaceData(int position, int end, const char* text);
    int setNewLenBuf(int size);
    void setNewOffset(int length);
    void releaseBuffer(bool free);
    int relocBuffer(int count);
    int cutBuffer(int count);

    int operator=(const appendixData& other);
    void operator=(const char* text);

    char* data() { return m_data; }
    const char* data() const { return m_data; }
    int length() const { return m_length; }
    int capacity() const { return m_capacity; }
    int mark() const { return m_mark; }
    void setMark(int mark) { m_mark = mark; }

private:
    // Bytes from position to the end of the content, plus the byte after the
    // content when the block holds one.
    int tailBytes(int position) const;

    char* m_data = nullptr;
    int m_length = 0;
    int m_capacity = 0;
    int m_mark = -1;
};
