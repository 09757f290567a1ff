// The interface through which a container element places its children. An element retains the
// layout it is given and releases it when it is destroyed; layouts are reference counted.
#pragma once

#include "uefi/base.h"

class CElement;

class CLayoutManager {
 public:
  virtual void Layout(CElement *element) = 0;
  virtual void ChildAdded(CElement *element, CElement *child) = 0;
  // The child is gone from the element: a layout that keeps an order drops the child from it.
  virtual void ChildRemoved(CElement *element, CElement *child) = 0;
  // Parameters whose meaning each layout gives; a layout ignores the ones it does not use.
  virtual void SetParameter3(INT32 value) { (void)value; }
  virtual void SetParameter4(INT32 value) { (void)value; }
  virtual void SetParameter5(INT32 value) { (void)value; }
  virtual void SetParameter6(INT32 value) { (void)value; }
  virtual void SetParameter7(INT32 value) { (void)value; }
  virtual void SetParameter8(INT32 value) { (void)value; }
  virtual void SetParameter9(INT32 value) { (void)value; }
  virtual void Retain() = 0;
  // At zero the layout frees its buffers and itself.
  virtual void Release() = 0;
  virtual void AppendToOrder(CElement *child) = 0;
  // Relinks the element's listed children in the listed order, then lays out.
  virtual void ApplyOrder(CElement *element) = 0;

 protected:
  virtual ~CLayoutManager() = default;
};
