// A control's property: it stores its value and reports every write (also of
// an unchanged value) to the control, which passes it on to the backend.
#pragma once

#include <utility>

namespace vcl {

enum class Prop {
  Visible, Enabled, Cursor, Left, Top, Width, Height, Caption,
  ItemIndex, Checked, Min, Max, Position, ClientWidth, ClientHeight,
};

const char* PropName(Prop prop);

class TControl;
void NotifyWritten(TControl& owner, Prop prop);

template <class T>
class Property {
 public:
  Property(TControl& owner, Prop id, T initial) : owner_(owner), id_(id), value_(std::move(initial)) {}
  Property(const Property&) = delete;

  Property& operator=(T value) {
    value_ = std::move(value);
    NotifyWritten(owner_, id_);
    return *this;
  }
  Property& operator=(const Property& other) { return *this = T(other.value_); }

  operator const T&() const { return value_; }
  const T& Get() const { return value_; }
  // Stores without a report: for a value that the control itself corrects.
  void Store(T value) { value_ = std::move(value); }

 private:
  TControl& owner_;
  Prop id_;
  T value_;
};

}  // namespace vcl
