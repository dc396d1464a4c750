// The platform table's service stubs and the older-platform table: names in
// registration order, the numbers they answer whatever they are given, and
// the cloud and rating builtins.
#include "host/platform_stubs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/console.h"
#include "script/extensions.h"
#include "net/network.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/string.h"
#include "support/builtin_call.h"
#include "support/capture_stdout.h"
#include "support/script_runtime.h"
#include "support/temp_sandbox.h"

namespace {

// One family: the number its stubs answer and its names in order; a name
// ending in '*' is recorded as taking any number of arguments.
struct Family {
    double result;
    const char* names;
};

const Family kPlatformStubFamilies[] = {
    {0, "push_local_notification, push_get_first_local_notification, push_get_next_local_notification, "
        "push_cancel_local_notification, push_get_application_badge_number, push_set_application_badge_number "},
    {0, "achievement_available, achievement_post_score, achievement_post, achievement_increment, "
        "achievement_event, achievement_login, achievement_logout, achievement_reset, "
        "achievement_show_achievements, achievement_show, achievement_show_leaderboards, "
        "achievement_load_friends, achievement_load_leaderboard, achievement_get_pic, achievement_get_info, "
        "achievement_load_progress, achievement_send_challenge, achievement_get_challenges, "
        "achievement_show_challenge_notifications, achievement_login_status "},
    {0, "clickable_add, clickable_add_ext, clickable_change, clickable_change_ext, clickable_delete, "
        "clickable_exists, clickable_set_style "},
    {0, "analytics_event, analytics_event_ext* "},
    {0, "winphone_tile_title, winphone_tile_count, winphone_tile_back_title, winphone_tile_back_content, "
        "winphone_tile_back_content_wide, winphone_tile_front_image, winphone_tile_front_image_small, "
        "winphone_tile_front_image_wide, winphone_tile_back_image, winphone_tile_back_image_wide, "
        "winphone_tile_background_color, winphone_tile_background_colour, winphone_tile_icon_image, "
        "winphone_tile_small_icon_image, winphone_tile_wide_content, winphone_tile_cycle_images*, "
        "winphone_tile_small_background_image "},
    {-1, "ps4_share_screenshot_enable, ps4_share_video_enable, ps4_touchpad_mouse_enable, "
         "ps4_gamepad_reset_color, ps4_gamepad_reset_colour "},
    {-1, "xboxone_get_user_count, xboxone_get_user, xboxone_get_activating_user, xboxone_user_is_active, "
         "xboxone_user_is_guest, xboxone_user_is_signed_in, xboxone_user_is_remote, "
         "xboxone_gamedisplayname_for_user, xboxone_appdisplayname_for_user, xboxone_classic_gamertag_for_user, "
         "xboxone_modern_gamertag_for_user, xboxone_modern_gamertag_suffix_for_user, "
         "xboxone_unique_modern_gamertag_for_user, xboxone_user_id_for_user, xboxone_agegroup_for_user, "
         "xboxone_gamerscore_for_user, xboxone_reputation_for_user, xboxone_user_for_pad, "
         "xboxone_pad_count_for_user, xboxone_pad_for_user, xboxone_sponsor_for_user, "
         "xboxone_show_account_picker, xboxone_sprite_add_from_gamerpicture, xboxone_show_profile_card_for_user, "
         "xboxone_verify_string_async, xboxone_find_controller_for_user, xboxone_generate_player_session_id, "
         "xboxone_set_savedata_user, xboxone_get_savedata_user, xboxone_get_file_error, "
         "xboxone_set_savedata_uwp_compatibility, xboxone_was_terminated, xboxone_is_suspending, "
         "xboxone_is_constrained, xboxone_suspend, xboxone_show_help, xboxone_check_privilege, "
         "xboxone_fire_event*, xboxone_get_stats_for_user*, xboxone_stats_setup, xboxone_stats_set_stat_real, "
         "xboxone_stats_set_stat_int, xboxone_stats_set_stat_string, xboxone_stats_delete_stat, "
         "xboxone_stats_get_stat, xboxone_stats_get_stat_names, xboxone_stats_add_user, "
         "xboxone_stats_remove_user, xboxone_stats_flush_user, xboxone_stats_get_leaderboard, "
         "xboxone_stats_get_social_leaderboard, xboxone_achievements_set_progress, xboxone_get_achievement, "
         "xboxone_get_achievements*, xboxone_streaming_is_enabled, xboxone_streaming_set_show_controls, "
         "xboxone_streaming_get_show_controls, xboxone_streaming_get_info, xboxone_set_rich_presence, "
         "xboxone_update_recent_players, xboxone_matchmaking_create, xboxone_matchmaking_find, "
         "xboxone_matchmaking_start, xboxone_matchmaking_stop, xboxone_matchmaking_session_get_users, "
         "xboxone_matchmaking_session_leave, xboxone_matchmaking_send_invites, "
         "xboxone_matchmaking_set_joinable_session, xboxone_matchmaking_join_invite, "
         "xboxone_matchmaking_join_session, xboxone_matchmaking_set_find_timeout, "
         "xboxone_chat_add_user_to_channel, xboxone_chat_remove_user_from_channel, xboxone_chat_set_muted, "
         "xboxone_chat_get_muted, xboxone_chat_add_user, xboxone_chat_remove_user, "
         "xboxone_chat_set_communication_relationship, xboxone_set_service_configuration_id, "
         "xboxone_read_player_leaderboard "},
    {-1, "xboxseriesxs_set_high_frame_rate, xboxseriesxs_get_high_frame_rate, "
         "xboxseriesxs_supports_high_frame_rate "},
    {-1, "xboxlive_get_user_count, xboxlive_get_user, xboxlive_get_activating_user, xboxlive_user_is_active, "
         "xboxlive_user_is_guest, xboxlive_user_is_signed_in, xboxlive_user_is_signing_in, "
         "xboxlive_user_is_remote, xboxlive_gamedisplayname_for_user, xboxlive_appdisplayname_for_user, "
         "xboxlive_gamertag_for_user*, xboxlive_user_id_for_user, xboxlive_agegroup_for_user, "
         "xboxlive_gamerscore_for_user, xboxlive_reputation_for_user, xboxlive_user_for_pad, "
         "xboxlive_pad_count_for_user, xboxlive_pad_for_user, xboxlive_sponsor_for_user, "
         "xboxlive_show_account_picker, xboxlive_sprite_add_from_gamerpicture, "
         "xboxlive_show_profile_card_for_user, xboxlive_verify_string_async, xboxlive_get_token_and_signature*, "
         "xboxlive_generate_player_session_id, xboxlive_read_player_leaderboard, "
         "xboxlive_achievement_show_achievements, xboxlive_achievement_load_friends, "
         "xboxlive_achievement_load_leaderboard, xboxlive_set_savedata_user, xboxlive_get_savedata_user, "
         "xboxlive_get_file_error, xboxlive_fire_event*, xboxlive_get_stats_for_user*, xboxlive_stats_setup, "
         "xboxlive_stats_set_stat_real, xboxlive_stats_set_stat_int, xboxlive_stats_set_stat_string, "
         "xboxlive_stats_delete_stat, xboxlive_stats_get_stat, xboxlive_stats_get_stat_names, "
         "xboxlive_stats_add_user, xboxlive_stats_remove_user, xboxlive_stats_flush_user, "
         "xboxlive_stats_get_leaderboard, xboxlive_stats_get_social_leaderboard, "
         "xboxlive_achievements_set_progress, xboxlive_get_achievement, xboxlive_get_achievements*, "
         "xboxlive_set_rich_presence, xboxlive_matchmaking_create*, xboxlive_matchmaking_find*, "
         "xboxlive_matchmaking_start, xboxlive_matchmaking_stop, xboxlive_matchmaking_session_get_users, "
         "xboxlive_matchmaking_session_leave, xboxlive_matchmaking_send_invites, "
         "xboxlive_matchmaking_set_joinable_session, xboxlive_matchmaking_join_invite, "
         "xboxlive_matchmaking_join_session, xboxlive_matchmaking_set_find_timeout, "
         "xboxlive_chat_add_user_to_channel, xboxlive_chat_remove_user_from_channel, xboxlive_chat_set_muted, "
         "xboxlive_chat_get_muted, xboxlive_chat_add_user, xboxlive_chat_remove_user, "
         "xboxlive_chat_set_communication_relationship, xboxlive_set_service_configuration_id "},
    {-1, "uwp_was_terminated, uwp_is_suspending, uwp_is_constrained, uwp_suspend, uwp_show_help, "
         "uwp_check_privilege "},
    {-1, "psn_save_data_backup, psn_get_leaderboard_score_range, psn_default_user_name, psn_name_for_pad, "
         "psn_age_level_for_pad, psn_account_id_for_pad, psn_unlock_trophy, psn_get_trophy_unlock_state, "
         "psn_init_np_libs, psn_exit_np_libs, psn_get_leaderboard_score, psn_post_leaderboard_score, "
         "psn_post_leaderboard_score_comment, psn_check_np_availability, psn_tick_error_dialog, "
         "psn_get_friends_scores, psn_name_for_user, psn_default_user, psn_user_for_pad, psn_country_for_user, "
         "psn_matchmaking_create_game_session, psn_set_content_restriction, psn_load_modules, psn_get_avatar_url, "
         "psn_get_tus_data, psn_set_tus_data, psn_get_tus_variable, psn_set_tus_variable, psn_delete_tus_data, "
         "psn_content_restriction_add, psn_mask_profanity, psn_tick, psn_init_trophy, psn_init_leaderboard, "
         "psn_np_status, psn_show_error_dialog, psn_webapi_request, psn_communication_restriction_status, "
         "psn_post_uds_event, psn_set_notice_screen_skip_flag, psn_disable_notice_screen_skip_flag_auto_set, "
         "psn_notice_screen_skip_flag "},
    {-1, "matchmaking_reset_create_params, matchmaking_add_create_param, matchmaking_session_create, "
         "matchmaking_session_get_users, matchmaking_session_get_owner, matchmaking_session_set_closed, "
         "matchmaking_session_set_open, matchmaking_session_set_hidden, matchmaking_reset_find_params, "
         "matchmaking_add_find_param, matchmaking_session_find, matchmaking_session_join, "
         "matchmaking_session_leave, matchmaking_session_update, matchmaking_start, matchmaking_stop, "
         "matchmaking_session_invite_start, matchmaking_send_invites_no_ui, matchmaking_send_invites, "
         "matchmaking_tick_invites, matchmaking_join_invite "},
    {-1, "vxc_start_movie_recording, vxc_stop_movie_recording, vxc_pause_movie_recording, "
         "vxc_resume_movie_recording "},
    {0, "vxc_rewarded_ad, vxc_file_sync* "},
    {0, "vx_share "},
    {-1, "ps5_touchpad_mouse_enable, ps5_share_features_enable, ps5_share_features_disable, "
         "ps5_gamepad_reset_color, ps5_gamepad_reset_colour, ps5_gamepad_set_vibration_mode, "
         "ps5_gamepad_set_trigger_effect_off, ps5_gamepad_set_trigger_effect_feedback, "
         "ps5_gamepad_set_trigger_effect_weapon, ps5_gamepad_set_trigger_effect_vibration, "
         "ps5_gamepad_get_trigger_effect_state, ps5_set_high_frame_rate, ps5_get_game_presets "},
    {-1, "switch_get_operation_mode, switch_get_performance_mode, switch_set_performance_config, "
         "switch_set_cpu_boost_mode, switch_get_performance_config, switch_language_get_desired_language, "
         "switch_set_local_network_mode, switch_controller_vibration_permitted, "
         "switch_controller_show_strap_guide, switch_controller_support_show, "
         "switch_controller_support_set_defaults, switch_controller_support_set_all, "
         "switch_controller_support_set_identification_color, "
         "switch_controller_support_set_identification_colour, switch_controller_support_set_show_explain_text, "
         "switch_controller_support_set_show_identification_colors, "
         "switch_controller_support_set_show_identification_colours, switch_controller_support_set_left_justify, "
         "switch_controller_support_set_permit_joycon_dual, switch_controller_support_set_singleplayer_only, "
         "switch_controller_support_set_maintain_connections, switch_controller_support_set_player_min, "
         "switch_controller_support_set_player_max, switch_controller_support_set_explain_text, "
         "switch_controller_support_get_player_count, switch_controller_support_get_selected_id, "
         "switch_controller_joycon_set_holdtype, switch_controller_joycon_get_holdtype, "
         "switch_controller_joycon_left_connected, switch_controller_joycon_right_connected, "
         "switch_controller_set_supported_styles, switch_controller_get_supported_styles, "
         "switch_controller_set_handheld_activation_mode, switch_controller_get_handheld_activation_mode, "
         "switch_controller_vibrate_hd, switch_controller_acceleration*, switch_controller_angular_velocity*, "
         "switch_controller_direction*, switch_controller_angle*, switch_controller_is_at_rest*, "
         "switch_controller_get_sixaxis_handle_count, switch_controller_set_gyro_zero_drift_mode, "
         "switch_controller_get_gyro_zero_drift_mode, switch_controller_is_sensor_fusion_enabled, "
         "switch_controller_enable_sensor_fusion, switch_controller_set_sensor_fusion_params, "
         "switch_controller_get_sensor_fusion_params, switch_controller_reset_sensor_fusion_params, "
         "switch_screenshot_disable, switch_screenshot_enable, switch_screenshot_set_orientation, "
         "switch_recording_enable, switch_recording_disable, switch_save_data_mount, switch_save_data_commit, "
         "switch_save_data_unmount, switch_theme_set, switch_add_ssl_certificate, switch_set_net_autoconnect, "
         "switch_accounts_get_accounts, switch_accounts_get_nickname, switch_accounts_get_handle, "
         "switch_accounts_open_preselected_user, switch_accounts_open_user, switch_accounts_close_user, "
         "switch_accounts_login_user, switch_accounts_is_user_open, switch_accounts_is_user_online, "
         "switch_accounts_select_account*, switch_accounts_get_online_token, "
         "switch_accounts_network_service_available, switch_irsensor_get_mode, switch_irsensor_set_mode, "
         "switch_accounts_get_netid, switch_irsensor_common_config_set_all, "
         "switch_irsensor_common_config_set_exposure_time, switch_irsensor_common_config_set_light_target, "
         "switch_irsensor_common_config_set_gain, switch_irsensor_common_config_is_negative_image_used, "
         "switch_irsensor_cluster_config_set_defaults, switch_irsensor_cluster_config_set_window_of_interest, "
         "switch_irsensor_cluster_config_set_object_pixel_count_min, "
         "switch_irsensor_cluster_config_set_object_pixel_count_max, "
         "switch_irsensor_cluster_config_set_object_intensity_min, "
         "switch_irsensor_cluster_config_set_external_light_filtering, "
         "switch_irsensor_cluster_create_state_buffer, switch_irsensor_moment_config_set_defaults, "
         "switch_irsensor_moment_config_set_window_of_interest, switch_irsensor_moment_config_set_preprocess, "
         "switch_irsensor_moment_config_set_preprocess_intensity_threshold, "
         "switch_irsensor_moment_create_state_buffer, switch_irsensor_image_config_set_defaults, "
         "switch_irsensor_image_config_set_format, switch_irsensor_image_config_set_orig_format, "
         "switch_irsensor_image_config_set_trimming_format, switch_irsensor_image_config_set_trimming_start, "
         "switch_irsensor_image_config_set_external_light_filtering, switch_irsensor_image_create_state_buffers, "
         "switch_irsensor_hand_config_set_mode, switch_irsensor_hand_create_state_buffers, switch_bnvib_load, "
         "switch_bnvib_unload, switch_bnvib_get_value, switch_bnvib_is_looping, "
         "switch_bnvib_get_loop_end_position, switch_bnvib_get_loop_interval, "
         "switch_bnvib_get_loop_start_position, switch_bnvib_get_length, switch_bnvib_get_sampling_rate, "
         "switch_matchmaking_start, switch_matchmaking_stop, switch_matchmaking_session_create, "
         "switch_matchmaking_session_leave, switch_matchmaking_session_find, switch_matchmaking_session_join, "
         "switch_matchmaking_session_autojoin, switch_matchmaking_session_close_participation, "
         "switch_matchmaking_session_open_participation, switch_matchmaking_session_update_description, "
         "switch_gameserver_login_user, switch_gameserver_logout_user, "
         "switch_controller_get_default_joycon_assignment, switch_controller_set_default_joycon_assignment, "
         "switch_controller_start_lr_assignment, switch_controller_stop_lr_assignment, "
         "switch_leaderboard_get_scores*, switch_leaderboard_post_score, switch_leaderboard_post_common_data*, "
         "switch_npln_login_prearranged_user, switch_npln_leaderboard_set_user_data*, "
         "switch_npln_leaderboard_get_user_data, switch_npln_leaderboard_set_score*, "
         "switch_npln_leaderboard_delete_score, switch_npln_leaderboard_get_scores_range, "
         "switch_npln_leaderboard_get_scores_near, switch_npln_leaderboard_get_scores_near_user, "
         "switch_npln_leaderboard_get_scores_of_users, switch_npln_leaderboard_get_scores_of_friends, "
         "switch_npln_session_create*, switch_npln_session_join*, switch_npln_session_join_alias*, "
         "switch_npln_session_find*, switch_npln_session_matchmake*, switch_npln_session_destroy, "
         "switch_npln_session_update, switch_npln_session_create_alias, switch_npln_session_send_data, "
         "switch_npln_session_send_reliable, switch_npln_session_stream_open, switch_npln_session_stream_send, "
         "switch_npln_session_stream_close, switch_error_show_os_code, switch_error_get_os_code_info, "
         "switch_error_begin, switch_error_end, switch_error_set_application_code, "
         "switch_error_set_dialog_message, switch_error_set_fullscreen_message, switch_error_set_language_code, "
         "switch_free_communication_start, switch_free_communication_end, switch_free_communication_available, "
         "switch_check_profanity, switch_mask_profanity "},
};

const char* const kWin8Names =
    "win8_livetile_tile_notification, win8_livetile_tile_clear, win8_livetile_badge_notification, "
    "win8_livetile_badge_clear, win8_livetile_queue_enable, win8_appbar_enable, win8_appbar_add_element, "
    "win8_appbar_remove_element, win8_share_image, win8_share_screenshot, win8_share_file, win8_share_url, "
    "win8_share_text, win8_settingscharm_add_entry, win8_settingscharm_add_html_entry, "
    "win8_settingscharm_add_xaml_entry, win8_settingscharm_set_xaml_property, "
    "win8_settingscharm_get_xaml_property, win8_settingscharm_remove_entry, win8_search_enable, "
    "win8_search_disable, win8_search_add_suggestions, win8_device_touchscreen_available, "
    "win8_secondarytile_pin, win8_secondarytile_delete, win8_secondarytile_badge_notification, "
    "win8_livetile_notification_begin, win8_livetile_notification_secondary_begin, "
    "win8_livetile_notification_expiry, win8_livetile_notification_tag, win8_livetile_notification_text_add, "
    "win8_livetile_notification_image_add, win8_livetile_notification_end ";
const char* const kUwpTileNames =
    "uwp_livetile_tile_clear, uwp_livetile_badge_notification, uwp_livetile_badge_clear, "
    "uwp_livetile_queue_enable, uwp_secondarytile_pin, uwp_secondarytile_delete, "
    "uwp_secondarytile_badge_notification, uwp_secondarytile_tile_clear, uwp_secondarytile_badge_clear, "
    "uwp_livetile_notification_begin, uwp_livetile_notification_secondary_begin, "
    "uwp_livetile_notification_expiry, uwp_livetile_notification_tag, uwp_livetile_notification_text_add, "
    "uwp_livetile_notification_image_add, uwp_livetile_notification_end, "
    "uwp_livetile_notification_template_add, uwp_appbar_enable, uwp_appbar_add_element, "
    "uwp_appbar_remove_element ";

struct Entry {
    std::string name;
    bool anyCount;
    bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Entry& e) { return os << e.name << (e.anyCount ? "*" : ""); }

std::vector<Entry> PlatformStubsParse(const char* names)
{
    std::vector<Entry> out;
    std::istringstream in(names);
    std::string word;
    while (std::getline(in, word, ',')) {
        const size_t first = word.find_first_not_of(' ');
        const size_t last = word.find_last_not_of(' ');
        word = word.substr(first, last - first + 1);
        const bool any = word.back() == '*';
        if (any) word.pop_back();
        out.push_back({word, any});
    }
    return out;
}

std::vector<Entry> Registered(int32_t from)
{
    std::vector<Entry> out;
    for (int32_t i = from; i < g_BuiltinCount; ++i) {
        EXPECT_TRUE(g_BuiltinTable[i].argumentCount == 0 || g_BuiltinTable[i].argumentCount == -1)
            << g_BuiltinTable[i].name;
        out.push_back({g_BuiltinTable[i].name, g_BuiltinTable[i].argumentCount == -1});
    }
    return out;
}

// Arguments of every kind; stubs must answer them without raising.
class OddArguments {
public:
    OddArguments()
    {
        RValue_InitUndefined(&m_args[0]);
        m_args[1] = TestValue_Kind(VALUE_UNSET);
        RValue_InitStaticString(&m_args[2], "x");
        m_args[3] = TestValue_NewStruct();
    }
    ~OddArguments()
    {
        RValue_Free(&m_args[2]);
        RValue_Free(&m_args[3]);
    }
    OddArguments(const OddArguments&) = delete;
    OddArguments& operator=(const OddArguments&) = delete;

    RValue Call(BuiltinFunction native)
    {
        RValue result;
        RValue_InitUndefined(&result);
        native(result, nullptr, nullptr, 4, m_args);
        return result;
    }

private:
    RValue m_args[4];
};

class PlatformStubs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptTest_ThrowErrors();
        Function_FreeTable();
        Function_ClearNames();
    }
    void TearDown() override
    {
        Extension_SetFunctionTable(nullptr, 0);
        Function_FreeTable();
        Function_ClearNames();
    }
};

TEST_F(PlatformStubs, RegistersEveryFamilyInOrderAndEachStubAnswersItsNumber)
{
    ErrorProbeScope probe;
    PlatformStubs_AddFunctions();
    EXPECT_FALSE(probe.Failed());
    std::vector<Entry> expected;
    std::vector<double> results;
    for (const Family& family : kPlatformStubFamilies)
        for (const Entry& e : PlatformStubsParse(family.names)) {
            expected.push_back(e);
            results.push_back(family.result);
        }
    ASSERT_EQ(expected.size(), 462u);
    ASSERT_EQ(Registered(0), expected);
    OddArguments odd;
    for (int32_t i = 0; i < g_BuiltinCount; ++i) {
        RValue result = odd.Call(g_BuiltinTable[i].function);
        ASSERT_EQ(result.Kind(), VALUE_REAL) << g_BuiltinTable[i].name;
        EXPECT_EQ(result.real, results[size_t(i)]) << g_BuiltinTable[i].name;
    }
}

TEST_F(PlatformStubs, OlderPlatformTableWritesOneNoticePerCall)
{
    PlatformStubs_AddFunctions();
    const int32_t first = g_BuiltinCount;
    Win8_AddFunctions();
    std::vector<Entry> expected = PlatformStubsParse(kWin8Names);
    const std::vector<Entry> uwp = PlatformStubsParse(kUwpTileNames);
    ASSERT_EQ(expected.size(), 33u);
    ASSERT_EQ(uwp.size(), 20u);
    expected.insert(expected.end(), uwp.begin(), uwp.end());
    EXPECT_EQ(Registered(first), expected);

    const struct {
        const char* name;
        const char* notice;
    } cases[] = {{"win8_share_text", "Windows8 functionality not supported\n"},
                 {"uwp_appbar_enable", "Windows UWP functionality not supported\n"}};
    OddArguments odd;
    for (const auto& c : cases) {
        CapturedStdOut out;
        RValue result = odd.Call(TestBuiltins_Find(c.name));
        EXPECT_EQ(result.Kind(), VALUE_REAL);
        EXPECT_EQ(result.real, 0.0);
        EXPECT_EQ(out.Text(), c.notice) << c.name;
    }
}

TEST_F(PlatformStubs, AnExtensionFunctionOfTheSameNameHidesTheStub)
{
    PlatformStubs_AddFunctions();
    int32_t id = -1;
    ASSERT_TRUE(Function_Find("xboxone_get_user_count", &id));
    EXPECT_TRUE(FunctionId_IsBuiltin(id));
    static const ExtensionFunction kExtension[] = {{"xboxone_get_user_count", 0, 1}};
    Extension_SetFunctionTable(kExtension, 1);
    ASSERT_TRUE(Function_Find("xboxone_get_user_count", &id));
    EXPECT_EQ(id, FUNCTION_ID_EXTENSION_BASE);
    ASSERT_TRUE(Function_Find("achievement_login", &id));
    EXPECT_TRUE(FunctionId_IsBuiltin(id));
}

TEST_F(PlatformStubs, ServiceBuiltins)
{
    RValue real = TestBuiltins_Call(PlatformStubs_AddServiceFunctions, "extension_stubfunc_real", {});
    EXPECT_EQ(real.Kind(), VALUE_REAL);
    EXPECT_EQ(real.real, 0.0);
    RValue text = TestBuiltins_Call(PlatformStubs_AddServiceFunctions, "extension_stubfunc_string", {});
    ASSERT_EQ(text.Kind(), VALUE_STRING);
    EXPECT_STREQ(RValue_StringText(&text), "");
    RValue_Free(&text);
    RValue rating = TestBuiltins_Call(PlatformStubs_AddServiceFunctions, "shop_leave_rating", {TestValue_Real(1)});
    EXPECT_EQ(rating.Kind(), VALUE_UNDEFINED);
}

TEST_F(PlatformStubs, CloudSavesCheckTheirArgumentsAndAnswerTheNextRequestId)
{
    EXPECT_EQ(ScriptTest_RaisedBy([] {
                  TestBuiltins_CallTakingStrings(PlatformStubs_AddServiceFunctions, "cloud_string_save",
                                                 {TestValue_String("x")});
              }),
              "Illegal argument count");
    EXPECT_EQ(ScriptTest_RaisedBy([] {
                  TestBuiltins_Call(PlatformStubs_AddServiceFunctions, "cloud_string_save",
                                    {TestValue_Real(1), TestValue_Real(2)});
              }),
              "Illegal argument type");
    const double next = Async_PeekRequestId();
    for (int k = 0; k < 2; ++k) {
        RValue id = TestBuiltins_CallTakingStrings(PlatformStubs_AddServiceFunctions, "cloud_string_save",
                                                   {TestValue_Real(1), TestValue_String("x")});
        ASSERT_EQ(id.Kind(), VALUE_REAL);
        EXPECT_EQ(id.real, next);
    }
    EXPECT_EQ(TestBuiltins_Call(PlatformStubs_AddServiceFunctions, "cloud_synchronise", {}).real, next);

    TempSandbox sandbox("bundle", "cloud-test");
    sandbox.Enter(sandbox.bundle);
    {
        std::ofstream(sandbox.bundle + "/progress.txt") << "level 3";
    }
    RValue saved = TestBuiltins_CallTakingStrings(PlatformStubs_AddServiceFunctions, "cloud_file_save",
                                                  {TestValue_String("progress.txt"), TestValue_String("d")});
    EXPECT_EQ(saved.real, next);

    CapturedStdOut out;
    RValue missing = TestBuiltins_CallTakingStrings(PlatformStubs_AddServiceFunctions, "cloud_file_save",
                                                    {TestValue_String("missing.txt"), TestValue_String("d")});
    EXPECT_EQ(missing.real, 0.0);
    EXPECT_EQ(out.Text(), "ERROR!!! :: Failed to open file: missing.txt\n");
}

} // namespace
