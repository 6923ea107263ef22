// CStringList: a doubly linked list of CString walked with POSITION values.
//
//     for (POSITION pos = list.GetHeadPosition(); pos != NULL;) {
//         CString& s = list.GetNext(pos);
//     }
//
// A POSITION stays valid until its element is removed. Safe form: a NULL or stale
// POSITION, or GetHead/GetTail/RemoveHead/RemoveTail on an empty list, throws
// CInvalidArgException* instead of reaching freed memory.
#pragma once

#include <unordered_set>

#include "platform/base/CString.h"

struct __POSITION {
};
using POSITION = __POSITION*;

class CStringList
{
public:
    CStringList() = default;
    CStringList(const CStringList& other);
    CStringList& operator=(const CStringList& other);
    virtual ~CStringList();

    INT_PTR GetCount() const { return m_count; }
    INT_PTR GetSize() const { return m_count; }
    BOOL IsEmpty() const { return m_count == 0; }

    POSITION AddHead(const CString& text);
    POSITION AddTail(const CString& text);
    void AddTail(const CStringList* other);
    CString& GetHead();
    const CString& GetHead() const;
    CString& GetTail();
    const CString& GetTail() const;
    CString RemoveHead();
    CString RemoveTail();
    void RemoveAll();

    POSITION GetHeadPosition() const;
    POSITION GetTailPosition() const;
    // Returns the element at pos and moves pos on (NULL after the last).
    CString& GetNext(POSITION& pos);
    const CString& GetNext(POSITION& pos) const;
    CString& GetPrev(POSITION& pos);
    const CString& GetPrev(POSITION& pos) const;
    CString& GetAt(POSITION pos);
    const CString& GetAt(POSITION pos) const;
    void SetAt(POSITION pos, const CString& text);
    void RemoveAt(POSITION pos);
    POSITION InsertBefore(POSITION pos, const CString& text);
    POSITION InsertAfter(POSITION pos, const CString& text);
    // Exact (case-sensitive) match, searching after startAfter when given.
    POSITION Find(LPCTSTR text, POSITION startAfter = nullptr) const;
    // NULL when index is outside the list.
    POSITION FindIndex(INT_PTR index) const;

private:
    struct Node : __POSITION {
        CString value;
        Node* prev = nullptr;
        Node* next = nullptr;
    };
    Node* Checked(POSITION pos) const;
    Node* NewNode(const CString& text, Node* prev, Node* next);

    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    INT_PTR m_count = 0;
    std::unordered_set<const __POSITION*> m_live;
};
