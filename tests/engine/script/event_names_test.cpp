#include "script/event_names.h"

#include <gtest/gtest.h>

#include <string>

#include "instances/instance.h"
#include "script/object_table.h"

TEST(EventNames, KeyNames)
{
    struct Case {
        int key;
        const char* name;
    } cases[] = {
        {0, "<no key>"},    {1, "<any key>"},   {13, "<Enter>"},   {46, "<Delete>"},  {48, "0-key"},
        {65, "A-key"},      {90, "Z-key"},      {96, "Keypad-0"},  {100, "Keypad-4"}, {106, "Keypad *"},
        {111, "Keypad /"},  {112, "F1"},        {115, "F4"},       {123, "F12"},      {108, "<unknown>"},
        {124, "<unknown>"}, {200, "<unknown>"}, {-1, "<unknown>"},
    };
    for (const Case& c : cases) EXPECT_STREQ(Key_GetName(c.key), c.name) << c.key;
}

TEST(EventNames, EventNames)
{
    struct Case {
        int type, subtype;
        const char* name;
    } cases[] = {
        {0, 0, "Create Event"},
        {1, 0, "Destroy Event"},
        {2, 3, "Alarm Event for alarm 3"},
        {3, 0, " Step Event0"},
        {3, 2, " Step Event2"},
        {5, 65, "Keyboard Event for A-key Key"},
        {6, 0, "Mouse Event for Left Button"},
        {6, 11, "Mouse Event for Mouse Leave"},
        {6, 12, "Mouse Event for <unknown>"},
        {6, 20, "Mouse Event for <unknown>"},
        {6, 21, "Mouse Event for Joystick 1 Button 1"},
        {6, 43, "Mouse Event for Joystick 2 Button 8"},
        {6, 58, "Mouse Event for Glob Middle Released"},
        {6, 61, "Mouse Event for Mouse Wheel Down"},
        {7, 0, "Other Event: Outside Room"},
        {7, 12, "Other Event: User Defined 2"},
        {7, 25, "Other Event: User Defined 15"},
        {7, 26, "Other Event: <unknown>"},
        {7, 47, "Other Event: Outside View 7"},
        {7, 50, "Other Event: Boundary View 0"},
        {7, 58, "Other Event: Animation Update"},
        {7, 59, "Other Event: <unknown>"},
        {7, 62, "Async Event: HTTP"},
        {7, 64, "Async Event: <unknown>"},
        {7, 80, "Async Event: Audio Playback Ended"},
        {8, 0, "Draw Event"},
        {9, 32, "Key Press Event for <Space> Key"},
        {10, 112, "Key Release Event for F1 Key"},
        {11, 0, "<Unknown Event>"},
        {12, 0, "<Unknown Event>"},
        {14, 0, "PreCreate Event"},
    };
    for (const Case& c : cases) EXPECT_STREQ(Event_GetName(c.type, c.subtype), c.name) << c.type << "," << c.subtype;
}

TEST(EventNames, CollisionEventNamesTheOtherObject)
{
    EXPECT_STREQ(Event_GetName(4, 12345), "Collision Event with <undefined>");
}
