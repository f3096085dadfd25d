// List: the sequence container of the system, a singly linked list of item
// pointers that never owns its items. Iteration is head to tail, so a list
// filled by append() is in insertion order. append/prepend/size are O(1);
// remove, find_item and equality scan from the head (O(length)). Items are
// compared with their operator== (by key, never by address) and printed with
// their operator<<.
#pragma once

#include <cstdint>

#include "ListNode.h"
#include "weights/lib/global.h"

template <class Type>
class List {
 public:
  List() = default;
  List(const List&) = delete;
  List& operator=(const List&) = delete;
  virtual ~List() { clear(); }

  // Links pItem after the tail.
  virtual void append(Type* pItem) {
    ListNode<Type>* pNode = new ListNode<Type>(pItem);
    WEIGHTS_ASSERT(pNode != 0);
    if (tail == nullptr) {
      head = tail = pNode;
    } else {
      tail->next = pNode;
      tail = pNode;
    }
    ++count;
  }

  // Links pItem before the head.
  virtual void prepend(Type* pItem) {
    ListNode<Type>* pNode = new ListNode<Type>(pItem);
    WEIGHTS_ASSERT(pNode != 0);
    pNode->next = head;
    head = pNode;
    if (tail == nullptr) tail = pNode;
    ++count;
  }

  // Unlinks the first link, from the head, whose item equals *pItem; the item
  // itself is not deleted. No change when no item is equal.
  virtual void remove(Type* pItem) {
    ListNode<Type>* previous = nullptr;
    for (ListNode<Type>* p = head; p != nullptr; previous = p, p = p->next) {
      if (*p->item == *pItem) {
        unlink(previous, p);
        return;
      }
    }
  }

  // Same length and pairwise equal items, walking both from the head.
  virtual bool operator==(const List& other) const {
    if (count != other.count) return false;
    for (ListNode<Type>*a = head, *b = other.head; a != nullptr; a = a->next, b = b->next) {
      if (!(*a->item == *b->item)) return false;
    }
    return true;
  }

  // "[" then every item's print form, nothing between them, then "]".
  virtual OutStream& print(OutStream& os) const {
    os << '[';
    for (ListNode<Type>* p = head; p != nullptr; p = p->next) os << *p->item;
    return os << ']';
  }

  // The stored pointer of the first item equal to `key`, or null.
  Type* find_item(const Type& key) const {
    for (ListNode<Type>* p = head; p != nullptr; p = p->next) {
      if (*p->item == key) return p->item;
    }
    return nullptr;
  }

  int32_t size() const { return count; }

  // Deletes every link (never the items).
  void clear() {
    ListNode<Type>* p = head;
    while (p != nullptr) {
      ListNode<Type>* next = p->next;
      delete p;
      p = next;
    }
    head = tail = nullptr;
    count = 0;
  }

  ListNode<Type>* head = nullptr;  // first link; null when empty
  ListNode<Type>* tail = nullptr;  // last link; null when empty
  int32_t count = 0;               // number of links

 protected:
  // Removes link p, whose predecessor is `previous` (null when p is the head).
  void unlink(ListNode<Type>* previous, ListNode<Type>* p) {
    if (previous == nullptr) {
      head = p->next;
    } else {
      previous->next = p->next;
    }
    if (tail == p) tail = previous;
    delete p;
    --count;
  }
};

template <class Type>
OutStream& operator<<(OutStream& os, const List<Type>& list) {
  return list.print(os);
}
