// The number of fields of an aggregate, for tables that must name every
// field of a struct: a static_assert that compares the two fails to build
// when a field is added without its row.
#pragma once

#include <cstddef>

namespace quorvale {

namespace field_count_detail {

// Stands for any field's value in an aggregate initialisation.
struct AnyField {
  template <typename T>
  constexpr operator T() const;  // never defined: only asked about
};

template <typename T, typename... Fields>
constexpr std::size_t countFrom() {
  if constexpr (requires { T{Fields{}..., AnyField{}}; }) {
    return countFrom<T, Fields..., AnyField>();
  } else {
    return sizeof...(Fields);
  }
}

}  // namespace field_count_detail

// How many fields the aggregate T has (an array field counts once).
template <typename T>
constexpr std::size_t fieldCount() {
  return field_count_detail::countFrom<T>();
}

}  // namespace quorvale
