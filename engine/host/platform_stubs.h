// The platform builtins that have no service behind them on this platform:
// the console, store, phone and web stubs, the Windows-8 and UWP tile stubs,
// the cloud and rating builtins and the extension stand-ins of compiled code.
//
// A stub never reads its arguments, so no call can raise a type error; the
// stubs keep no state. A script or extension function of the same name hides
// any of these names (Function_Find looks for those first).
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

// The two shared natives of the service stubs: the number -1 and the number 0.
void Builtin_StubMinusOne(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void Builtin_StubZero(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// The number 0, after a notice line on the main console.
void Win8_StubUnsupported(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void UWP_StubUnsupported(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// cloud_file_save(file, description), cloud_string_save(text, description),
// cloud_synchronise(): hand their request to the cloud hook (empty here) and
// answer the id the next asynchronous request will get.
void F_CloudFileSave(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_CloudStringSave(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_CloudSynchronise(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// shop_leave_rating(a, b, c, d): the result stays undefined.
void F_ShopLeaveRating(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// extension_stubfunc_string(): the empty string (a constant, nothing allocated).
void F_ExtensionStubfuncString(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// The service builtins, each run where the platform table places it:
// cloud_file_save, cloud_string_save and cloud_synchronise; shop_leave_rating;
// extension_stubfunc_real and extension_stubfunc_string.
void PlatformStubs_AddCloudFunctions();
void PlatformStubs_AddShopFunctions();
void PlatformStubs_AddExtensionStubs();
// All three runs together.
void PlatformStubs_AddServiceFunctions();
// Registers the 462 service stubs of the platform table, family by family.
void PlatformStubs_AddFunctions();
// The older-platform table: 33 Windows-8 names, then 20 UWP tile names.
void Win8_AddFunctions();
