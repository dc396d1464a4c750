#include "script/errors.h"

#include <gtest/gtest.h>

#include <string>

TEST(Errors, RaiseFormatsTheMessageAndThrows)
{
    try {
        Code_RaiseError("%s argument %d incorrect type", "foo", 2);
        FAIL() << "no exception";
    } catch (DVKRSException& e) {
        EXPECT_STREQ(e.Message(), "foo argument 2 incorrect type");
    }
}

TEST(Errors, TextIsNeverAFormat)
{
    try {
        Code_RaiseErrorText("100% %s %n");
        FAIL() << "no exception";
    } catch (DVKRSException& e) {
        EXPECT_STREQ(e.Message(), "100% %s %n");
    }
}

TEST(Errors, ProbeOnlyRecords)
{
    g_ErrorProbe = true;
    g_ErrorRecorded = false;
    EXPECT_NO_THROW(Code_RaiseError("bad"));
    EXPECT_TRUE(g_ErrorRecorded);
    g_ErrorProbe = false;
    g_ErrorRecorded = false;
}

TEST(Errors, LongMessagesAreCut)
{
    std::string big(5000, 'x');
    try {
        Code_RaiseError("%s", big.c_str());
        FAIL() << "no exception";
    } catch (DVKRSException& e) {
        EXPECT_EQ(std::string(e.Message()).size(), 1023u);
    }
}
