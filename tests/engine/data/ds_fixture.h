// A fixture for data-structure tests: every test starts and ends with all handle tables
// empty and the default precision, so slot numbers are the lowest free ones.
#pragma once

#include <gtest/gtest.h>

#include "data/ds_element.h"
#include "data/ds_handles.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "support/script_runtime.h"

class DsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptTest_ThrowErrors();
        DsHandles_InstallRefCheck();
        DS_DestroyAll();
        DS_SetPrecision(1e-8);
    }
    void TearDown() override
    {
        DS_DestroyAll();
        DS_SetPrecision(1e-8);
    }

    static int32_t NewList()
    {
        DsMutexLock hold;
        const int32_t index = DS_AllocListSlot();
        DS_GetTable(DS_TYPE_LIST)->slots[index] = new CDS_List();
        return index;
    }
    static int32_t NewMap(int32_t buckets = 256)
    {
        DsMutexLock hold;
        const int32_t index = DS_AllocMapSlot();
        DS_GetTable(DS_TYPE_MAP)->slots[index] = new CDS_Map(buckets);
        return index;
    }
    static CDS_List* List(int32_t index) { return static_cast<CDS_List*>(DS_GetTable(DS_TYPE_LIST)->At(index)); }
    static CDS_Map* Map(int32_t index) { return static_cast<CDS_Map*>(DS_GetTable(DS_TYPE_MAP)->At(index)); }

    // A slot index as a number carrying the nested flag of its kind.
    static RValue Flagged(int32_t index, uint32_t flag)
    {
        RValue v;
        RValue_InitReal(&v, double(index));
        v.kind |= flag;
        return v;
    }
    static RValue Num(double d)
    {
        RValue v;
        RValue_InitReal(&v, d);
        return v;
    }
};
