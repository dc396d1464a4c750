// Code objects: all runnable code the game data names. A code
// object calls a compiled function, runs a bytecode buffer in the
// interpreter, or hands back a stored constant.
#pragma once

#include <cstdint>

#include "script/value.h"

class VMBuffer;
struct CompiledFunctionEntry;

// Flag bits of CCode::flags.
inline constexpr int32_t CODE_FLAG_NO_LOCALS = 1 << 2;  // a call runs without a locals object
inline constexpr uint32_t CODE_FLAG_CONSTRUCTOR = 0x80000000u;

struct CCode {
  CCode() { RValue_InitUnset(&constant); }
  virtual ~CCode() = default;
  CCode(const CCode&) = delete;
  CCode& operator=(const CCode&) = delete;

  CCode* next = nullptr;
  int32_t kind = 1;  // 1 and 2 code, 3 a stored constant
  uint8_t made = 0;
  const char* source = nullptr;
  RValue constant;
  VMBuffer* bytecode = nullptr;
  VMBuffer* lineData = nullptr;
  const char* sourceCopy = nullptr;
  const char* name = nullptr;
  int32_t index = 0;
  CompiledFunctionEntry* function = nullptr;
  uint8_t keepInList = 0;
  int32_t entryOffset = 0;  // bytecode: where the interpreter starts
  int32_t locals = 0;
  int32_t arguments = 0;
  uint32_t flags = 0;
  DVObjectBase* staticObject = nullptr;  // made on first static access

  bool IsConstructor() const { return (flags & CODE_FLAG_CONSTRUCTOR) != 0; }
};
