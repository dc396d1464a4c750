// Name records of the game's code: a variable or member name, and an asset
// name. Each record registers itself at start-up and gets its id when the
// runtime loads the game (or, for assets, at its first use after the load).
// Invariant: a record is only read after the load resolved it.
#pragma once

#include <cstdint>

#include "krs/registry.h"
#include "krs/value.h"

namespace krs {

// A variable or member name: the slot id of that name once resolved.
class Name {
public:
    explicit Name(const char* name) : ref{name, -1} { AddVariableRecord(&ref); }
    Name(const Name&) = delete;
    Name& operator=(const Name&) = delete;
    int32_t Id() const { return ref.id; }
    const char* Text() const { return ref.name; }

    VariableRef ref;
};

// An asset the code names (an object, sprite, font, ...): its index by name.
class Asset {
public:
    explicit Asset(const char* name) : m_name(name) {}
    Asset(const Asset&) = delete;
    Asset& operator=(const Asset&) = delete;
    int32_t Index() const;
    const char* Text() const { return m_name; }
    operator Value() const { return Value(Index()); }

private:
    const char* m_name;
    mutable int32_t m_index = -1;
};

} // namespace krs

#define KRS_DECLARE_VAR(name) static ::krs::Name name{#name};
#define KRS_DECLARE_ASSET(name) static const ::krs::Asset name{#name};

// Member and variable names used by a file: krs::Name records in `var`, so that
// `self[var::hp]` never collides with a parameter or local of the same name.
#define KRS_VARS(...)                                                                                                  \
    namespace var {                                                                                                    \
    KRS_FOR_EACH(KRS_DECLARE_VAR, __VA_ARGS__)                                                                         \
    }
// Assets named by a file, under their own names.
#define KRS_ASSETS(...) KRS_FOR_EACH(KRS_DECLARE_ASSET, __VA_ARGS__)

// ---- Macro helpers: up to 16 arguments ---------------------------------------

#define KRS_CAT(a, b) KRS_CAT_I(a, b)
#define KRS_CAT_I(a, b) a##b
#define KRS_COUNT(...) KRS_COUNT_I(__VA_ARGS__ __VA_OPT__(, ) 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)
#define KRS_COUNT_I(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, N, ...) N
#define KRS_FOR_EACH(m, ...) KRS_CAT(KRS_FE_, KRS_COUNT(__VA_ARGS__))(m __VA_OPT__(, ) __VA_ARGS__)
#define KRS_FE_0(m)
#define KRS_FE_1(m, a) m(a)
#define KRS_FE_2(m, a, ...) m(a) KRS_FE_1(m, __VA_ARGS__)
#define KRS_FE_3(m, a, ...) m(a) KRS_FE_2(m, __VA_ARGS__)
#define KRS_FE_4(m, a, ...) m(a) KRS_FE_3(m, __VA_ARGS__)
#define KRS_FE_5(m, a, ...) m(a) KRS_FE_4(m, __VA_ARGS__)
#define KRS_FE_6(m, a, ...) m(a) KRS_FE_5(m, __VA_ARGS__)
#define KRS_FE_7(m, a, ...) m(a) KRS_FE_6(m, __VA_ARGS__)
#define KRS_FE_8(m, a, ...) m(a) KRS_FE_7(m, __VA_ARGS__)
#define KRS_FE_9(m, a, ...) m(a) KRS_FE_8(m, __VA_ARGS__)
#define KRS_FE_10(m, a, ...) m(a) KRS_FE_9(m, __VA_ARGS__)
#define KRS_FE_11(m, a, ...) m(a) KRS_FE_10(m, __VA_ARGS__)
#define KRS_FE_12(m, a, ...) m(a) KRS_FE_11(m, __VA_ARGS__)
#define KRS_FE_13(m, a, ...) m(a) KRS_FE_12(m, __VA_ARGS__)
#define KRS_FE_14(m, a, ...) m(a) KRS_FE_13(m, __VA_ARGS__)
#define KRS_FE_15(m, a, ...) m(a) KRS_FE_14(m, __VA_ARGS__)
#define KRS_FE_16(m, a, ...) m(a) KRS_FE_15(m, __VA_ARGS__)
