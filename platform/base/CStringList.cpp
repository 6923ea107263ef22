#include "platform/base/CStringList.h"

#include "platform/base/Exceptions.h"

CStringList::CStringList(const CStringList& other)
{
    AddTail(&other);
}

CStringList& CStringList::operator=(const CStringList& other)
{
    if (this != &other) {
        CStringList copy(other);
        RemoveAll();
        AddTail(&copy);
    }
    return *this;
}

CStringList::~CStringList()
{
    RemoveAll();
}

CStringList::Node* CStringList::Checked(POSITION pos) const
{
    if (!pos || !m_live.count(pos)) AfxThrowInvalidArgException();
    return static_cast<Node*>(pos);
}

CStringList::Node* CStringList::NewNode(const CString& text, Node* prev, Node* next)
{
    Node* n = nullptr;
    try {
        n = new Node;
        n->value = text;
        m_live.insert(n);
    } catch (const std::bad_alloc&) {
        delete n;
        AfxThrowMemoryException();
    }
    n->prev = prev;
    n->next = next;
    if (prev)
        prev->next = n;
    else
        m_head = n;
    if (next)
        next->prev = n;
    else
        m_tail = n;
    ++m_count;
    return n;
}

POSITION CStringList::AddHead(const CString& text)
{
    return NewNode(text, nullptr, m_head);
}

POSITION CStringList::AddTail(const CString& text)
{
    return NewNode(text, m_tail, nullptr);
}

void CStringList::AddTail(const CStringList* other)
{
    if (!other) AfxThrowInvalidArgException();
    INT_PTR n = other->m_count; // adding a list to itself adds each element once
    Node* p = other->m_head;
    for (INT_PTR i = 0; i < n; ++i, p = p->next)
        AddTail(p->value);
}

CString& CStringList::GetHead()
{
    return Checked(m_head)->value;
}

const CString& CStringList::GetHead() const
{
    return Checked(m_head)->value;
}

CString& CStringList::GetTail()
{
    return Checked(m_tail)->value;
}

const CString& CStringList::GetTail() const
{
    return Checked(m_tail)->value;
}

CString CStringList::RemoveHead()
{
    CString v = GetHead();
    RemoveAt(m_head);
    return v;
}

CString CStringList::RemoveTail()
{
    CString v = GetTail();
    RemoveAt(m_tail);
    return v;
}

void CStringList::RemoveAll()
{
    for (Node* p = m_head; p;) {
        Node* next = p->next;
        delete p;
        p = next;
    }
    m_head = m_tail = nullptr;
    m_count = 0;
    m_live.clear();
}

POSITION CStringList::GetHeadPosition() const
{
    return m_head;
}

POSITION CStringList::GetTailPosition() const
{
    return m_tail;
}

CString& CStringList::GetNext(POSITION& pos)
{
    Node* n = Checked(pos);
    pos = n->next;
    return n->value;
}

const CString& CStringList::GetNext(POSITION& pos) const
{
    Node* n = Checked(pos);
    pos = n->next;
    return n->value;
}

CString& CStringList::GetPrev(POSITION& pos)
{
    Node* n = Checked(pos);
    pos = n->prev;
    return n->value;
}

const CString& CStringList::GetPrev(POSITION& pos) const
{
    Node* n = Checked(pos);
    pos = n->prev;
    return n->value;
}

CString& CStringList::GetAt(POSITION pos)
{
    return Checked(pos)->value;
}

const CString& CStringList::GetAt(POSITION pos) const
{
    return Checked(pos)->value;
}

void CStringList::SetAt(POSITION pos, const CString& text)
{
    Checked(pos)->value = text;
}

void CStringList::RemoveAt(POSITION pos)
{
    Node* n = Checked(pos);
    (n->prev ? n->prev->next : m_head) = n->next;
    (n->next ? n->next->prev : m_tail) = n->prev;
    m_live.erase(n);
    delete n;
    --m_count;
}

POSITION CStringList::InsertBefore(POSITION pos, const CString& text)
{
    if (!pos) return AddHead(text);
    Node* n = Checked(pos);
    return NewNode(text, n->prev, n);
}

POSITION CStringList::InsertAfter(POSITION pos, const CString& text)
{
    if (!pos) return AddTail(text);
    Node* n = Checked(pos);
    return NewNode(text, n, n->next);
}

POSITION CStringList::Find(LPCTSTR text, POSITION startAfter) const
{
    Node* p = startAfter ? Checked(startAfter)->next : m_head;
    std::u16string_view wanted(text ? text : u"");
    for (; p; p = p->next)
        if (std::u16string_view(p->value.GetString(), static_cast<std::size_t>(p->value.GetLength())) == wanted)
            return p;
    return nullptr;
}

POSITION CStringList::FindIndex(INT_PTR index) const
{
    if (index < 0 || index >= m_count) return nullptr;
    Node* p = m_head;
    while (index-- > 0)
        p = p->next;
    return p;
}
