// The service stubs of the platform table and the older-platform table, as
// data: each run binds its names, in registration order, to one native.
// Names are unique across every builtin table; a stub keeps no state.
#include "host/platform_stubs.h"

#include <cstddef>

#include "data/sandbox.h"
#include "platform/console.h"
#include "net/network.h"
#include "script/args.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/string.h"
#include "script/value.h"

namespace {

constexpr int32_t kAnyCount = -1;

// A stub's name and the argument count recorded with it (never compared).
struct StubName {
    const char* name;
    int32_t argumentCount = 0;
};

struct StubRun {
    const StubName* names;
    size_t count;
    BuiltinFunction native;
};

template <size_t N> constexpr StubRun Run(const StubName (&names)[N], BuiltinFunction native)
{
    return {names, N, native};
}

void AddRun(const StubRun& run)
{
    for (size_t i = 0; i < run.count; ++i)
        Function_Add(run.names[i].name, run.native, run.names[i].argumentCount, false);
}

const StubName kPushStubs[] = {
    {"push_local_notification"},        {"push_get_first_local_notification"}, {"push_get_next_local_notification"},
    {"push_cancel_local_notification"}, {"push_get_application_badge_number"}, {"push_set_application_badge_number"},
};
const StubName kAchievementStubs[] = {
    {"achievement_available"},
    {"achievement_post_score"},
    {"achievement_post"},
    {"achievement_increment"},
    {"achievement_event"},
    {"achievement_login"},
    {"achievement_logout"},
    {"achievement_reset"},
    {"achievement_show_achievements"},
    {"achievement_show"},
    {"achievement_show_leaderboards"},
    {"achievement_load_friends"},
    {"achievement_load_leaderboard"},
    {"achievement_get_pic"},
    {"achievement_get_info"},
    {"achievement_load_progress"},
    {"achievement_send_challenge"},
    {"achievement_get_challenges"},
    {"achievement_show_challenge_notifications"},
    {"achievement_login_status"},
};
const StubName kClickableStubs[] = {
    {"clickable_add"},    {"clickable_add_ext"}, {"clickable_change"},    {"clickable_change_ext"},
    {"clickable_delete"}, {"clickable_exists"},  {"clickable_set_style"},
};
const StubName kAnalyticsStubs[] = {
    {"analytics_event"},
    {"analytics_event_ext", kAnyCount},
};
const StubName kWinphoneStubs[] = {
    {"winphone_tile_title"},
    {"winphone_tile_count"},
    {"winphone_tile_back_title"},
    {"winphone_tile_back_content"},
    {"winphone_tile_back_content_wide"},
    {"winphone_tile_front_image"},
    {"winphone_tile_front_image_small"},
    {"winphone_tile_front_image_wide"},
    {"winphone_tile_back_image"},
    {"winphone_tile_back_image_wide"},
    {"winphone_tile_background_color"},
    {"winphone_tile_background_colour"},
    {"winphone_tile_icon_image"},
    {"winphone_tile_small_icon_image"},
    {"winphone_tile_wide_content"},
    {"winphone_tile_cycle_images", kAnyCount},
    {"winphone_tile_small_background_image"},
};
const StubName kPs4Stubs[] = {
    {"ps4_share_screenshot_enable"}, {"ps4_share_video_enable"},   {"ps4_touchpad_mouse_enable"},
    {"ps4_gamepad_reset_color"},     {"ps4_gamepad_reset_colour"},
};
const StubName kXboxoneStubs[] = {
    {"xboxone_get_user_count"},
    {"xboxone_get_user"},
    {"xboxone_get_activating_user"},
    {"xboxone_user_is_active"},
    {"xboxone_user_is_guest"},
    {"xboxone_user_is_signed_in"},
    {"xboxone_user_is_remote"},
    {"xboxone_gamedisplayname_for_user"},
    {"xboxone_appdisplayname_for_user"},
    {"xboxone_classic_gamertag_for_user"},
    {"xboxone_modern_gamertag_for_user"},
    {"xboxone_modern_gamertag_suffix_for_user"},
    {"xboxone_unique_modern_gamertag_for_user"},
    {"xboxone_user_id_for_user"},
    {"xboxone_agegroup_for_user"},
    {"xboxone_gamerscore_for_user"},
    {"xboxone_reputation_for_user"},
    {"xboxone_user_for_pad"},
    {"xboxone_pad_count_for_user"},
    {"xboxone_pad_for_user"},
    {"xboxone_sponsor_for_user"},
    {"xboxone_show_account_picker"},
    {"xboxone_sprite_add_from_gamerpicture"},
    {"xboxone_show_profile_card_for_user"},
    {"xboxone_verify_string_async"},
    {"xboxone_find_controller_for_user"},
    {"xboxone_generate_player_session_id"},
    {"xboxone_set_savedata_user"},
    {"xboxone_get_savedata_user"},
    {"xboxone_get_file_error"},
    {"xboxone_set_savedata_uwp_compatibility"},
    {"xboxone_was_terminated"},
    {"xboxone_is_suspending"},
    {"xboxone_is_constrained"},
    {"xboxone_suspend"},
    {"xboxone_show_help"},
    {"xboxone_check_privilege"},
    {"xboxone_fire_event", kAnyCount},
    {"xboxone_get_stats_for_user", kAnyCount},
    {"xboxone_stats_setup"},
    {"xboxone_stats_set_stat_real"},
    {"xboxone_stats_set_stat_int"},
    {"xboxone_stats_set_stat_string"},
    {"xboxone_stats_delete_stat"},
    {"xboxone_stats_get_stat"},
    {"xboxone_stats_get_stat_names"},
    {"xboxone_stats_add_user"},
    {"xboxone_stats_remove_user"},
    {"xboxone_stats_flush_user"},
    {"xboxone_stats_get_leaderboard"},
    {"xboxone_stats_get_social_leaderboard"},
    {"xboxone_achievements_set_progress"},
    {"xboxone_get_achievement"},
    {"xboxone_get_achievements", kAnyCount},
    {"xboxone_streaming_is_enabled"},
    {"xboxone_streaming_set_show_controls"},
    {"xboxone_streaming_get_show_controls"},
    {"xboxone_streaming_get_info"},
    {"xboxone_set_rich_presence"},
    {"xboxone_update_recent_players"},
    {"xboxone_matchmaking_create"},
    {"xboxone_matchmaking_find"},
    {"xboxone_matchmaking_start"},
    {"xboxone_matchmaking_stop"},
    {"xboxone_matchmaking_session_get_users"},
    {"xboxone_matchmaking_session_leave"},
    {"xboxone_matchmaking_send_invites"},
    {"xboxone_matchmaking_set_joinable_session"},
    {"xboxone_matchmaking_join_invite"},
    {"xboxone_matchmaking_join_session"},
    {"xboxone_matchmaking_set_find_timeout"},
    {"xboxone_chat_add_user_to_channel"},
    {"xboxone_chat_remove_user_from_channel"},
    {"xboxone_chat_set_muted"},
    {"xboxone_chat_get_muted"},
    {"xboxone_chat_add_user"},
    {"xboxone_chat_remove_user"},
    {"xboxone_chat_set_communication_relationship"},
    {"xboxone_set_service_configuration_id"},
    {"xboxone_read_player_leaderboard"},
};
const StubName kXboxseriesxsStubs[] = {
    {"xboxseriesxs_set_high_frame_rate"},
    {"xboxseriesxs_get_high_frame_rate"},
    {"xboxseriesxs_supports_high_frame_rate"},
};
const StubName kXboxliveStubs[] = {
    {"xboxlive_get_user_count"},
    {"xboxlive_get_user"},
    {"xboxlive_get_activating_user"},
    {"xboxlive_user_is_active"},
    {"xboxlive_user_is_guest"},
    {"xboxlive_user_is_signed_in"},
    {"xboxlive_user_is_signing_in"},
    {"xboxlive_user_is_remote"},
    {"xboxlive_gamedisplayname_for_user"},
    {"xboxlive_appdisplayname_for_user"},
    {"xboxlive_gamertag_for_user", kAnyCount},
    {"xboxlive_user_id_for_user"},
    {"xboxlive_agegroup_for_user"},
    {"xboxlive_gamerscore_for_user"},
    {"xboxlive_reputation_for_user"},
    {"xboxlive_user_for_pad"},
    {"xboxlive_pad_count_for_user"},
    {"xboxlive_pad_for_user"},
    {"xboxlive_sponsor_for_user"},
    {"xboxlive_show_account_picker"},
    {"xboxlive_sprite_add_from_gamerpicture"},
    {"xboxlive_show_profile_card_for_user"},
    {"xboxlive_verify_string_async"},
    {"xboxlive_get_token_and_signature", kAnyCount},
    {"xboxlive_generate_player_session_id"},
    {"xboxlive_read_player_leaderboard"},
    {"xboxlive_achievement_show_achievements"},
    {"xboxlive_achievement_load_friends"},
    {"xboxlive_achievement_load_leaderboard"},
    {"xboxlive_set_savedata_user"},
    {"xboxlive_get_savedata_user"},
    {"xboxlive_get_file_error"},
    {"xboxlive_fire_event", kAnyCount},
    {"xboxlive_get_stats_for_user", kAnyCount},
    {"xboxlive_stats_setup"},
    {"xboxlive_stats_set_stat_real"},
    {"xboxlive_stats_set_stat_int"},
    {"xboxlive_stats_set_stat_string"},
    {"xboxlive_stats_delete_stat"},
    {"xboxlive_stats_get_stat"},
    {"xboxlive_stats_get_stat_names"},
    {"xboxlive_stats_add_user"},
    {"xboxlive_stats_remove_user"},
    {"xboxlive_stats_flush_user"},
    {"xboxlive_stats_get_leaderboard"},
    {"xboxlive_stats_get_social_leaderboard"},
    {"xboxlive_achievements_set_progress"},
    {"xboxlive_get_achievement"},
    {"xboxlive_get_achievements", kAnyCount},
    {"xboxlive_set_rich_presence"},
    {"xboxlive_matchmaking_create", kAnyCount},
    {"xboxlive_matchmaking_find", kAnyCount},
    {"xboxlive_matchmaking_start"},
    {"xboxlive_matchmaking_stop"},
    {"xboxlive_matchmaking_session_get_users"},
    {"xboxlive_matchmaking_session_leave"},
    {"xboxlive_matchmaking_send_invites"},
    {"xboxlive_matchmaking_set_joinable_session"},
    {"xboxlive_matchmaking_join_invite"},
    {"xboxlive_matchmaking_join_session"},
    {"xboxlive_matchmaking_set_find_timeout"},
    {"xboxlive_chat_add_user_to_channel"},
    {"xboxlive_chat_remove_user_from_channel"},
    {"xboxlive_chat_set_muted"},
    {"xboxlive_chat_get_muted"},
    {"xboxlive_chat_add_user"},
    {"xboxlive_chat_remove_user"},
    {"xboxlive_chat_set_communication_relationship"},
    {"xboxlive_set_service_configuration_id"},
};
const StubName kUwpServiceStubs[] = {
    {"uwp_was_terminated"}, {"uwp_is_suspending"}, {"uwp_is_constrained"},
    {"uwp_suspend"},        {"uwp_show_help"},     {"uwp_check_privilege"},
};
const StubName kPsnStubs[] = {
    {"psn_save_data_backup"},
    {"psn_get_leaderboard_score_range"},
    {"psn_default_user_name"},
    {"psn_name_for_pad"},
    {"psn_age_level_for_pad"},
    {"psn_account_id_for_pad"},
    {"psn_unlock_trophy"},
    {"psn_get_trophy_unlock_state"},
    {"psn_init_np_libs"},
    {"psn_exit_np_libs"},
    {"psn_get_leaderboard_score"},
    {"psn_post_leaderboard_score"},
    {"psn_post_leaderboard_score_comment"},
    {"psn_check_np_availability"},
    {"psn_tick_error_dialog"},
    {"psn_get_friends_scores"},
    {"psn_name_for_user"},
    {"psn_default_user"},
    {"psn_user_for_pad"},
    {"psn_country_for_user"},
    {"psn_matchmaking_create_game_session"},
    {"psn_set_content_restriction"},
    {"psn_load_modules"},
    {"psn_get_avatar_url"},
    {"psn_get_tus_data"},
    {"psn_set_tus_data"},
    {"psn_get_tus_variable"},
    {"psn_set_tus_variable"},
    {"psn_delete_tus_data"},
    {"psn_content_restriction_add"},
    {"psn_mask_profanity"},
    {"psn_tick"},
    {"psn_init_trophy"},
    {"psn_init_leaderboard"},
    {"psn_np_status"},
    {"psn_show_error_dialog"},
    {"psn_webapi_request"},
    {"psn_communication_restriction_status"},
    {"psn_post_uds_event"},
    {"psn_set_notice_screen_skip_flag"},
    {"psn_disable_notice_screen_skip_flag_auto_set"},
    {"psn_notice_screen_skip_flag"},
};
const StubName kMatchmakingStubs[] = {
    {"matchmaking_reset_create_params"},
    {"matchmaking_add_create_param"},
    {"matchmaking_session_create"},
    {"matchmaking_session_get_users"},
    {"matchmaking_session_get_owner"},
    {"matchmaking_session_set_closed"},
    {"matchmaking_session_set_open"},
    {"matchmaking_session_set_hidden"},
    {"matchmaking_reset_find_params"},
    {"matchmaking_add_find_param"},
    {"matchmaking_session_find"},
    {"matchmaking_session_join"},
    {"matchmaking_session_leave"},
    {"matchmaking_session_update"},
    {"matchmaking_start"},
    {"matchmaking_stop"},
    {"matchmaking_session_invite_start"},
    {"matchmaking_send_invites_no_ui"},
    {"matchmaking_send_invites"},
    {"matchmaking_tick_invites"},
    {"matchmaking_join_invite"},
};
const StubName kVxcStubs[] = {
    {"vxc_start_movie_recording"},
    {"vxc_stop_movie_recording"},
    {"vxc_pause_movie_recording"},
    {"vxc_resume_movie_recording"},
};
const StubName kVxcZeroStubs[] = {
    {"vxc_rewarded_ad"},
    {"vxc_file_sync", kAnyCount},
};
const StubName kVxStubs[] = {
    {"vx_share"},
};
const StubName kPs5Stubs[] = {
    {"ps5_touchpad_mouse_enable"},
    {"ps5_share_features_enable"},
    {"ps5_share_features_disable"},
    {"ps5_gamepad_reset_color"},
    {"ps5_gamepad_reset_colour"},
    {"ps5_gamepad_set_vibration_mode"},
    {"ps5_gamepad_set_trigger_effect_off"},
    {"ps5_gamepad_set_trigger_effect_feedback"},
    {"ps5_gamepad_set_trigger_effect_weapon"},
    {"ps5_gamepad_set_trigger_effect_vibration"},
    {"ps5_gamepad_get_trigger_effect_state"},
    {"ps5_set_high_frame_rate"},
    {"ps5_get_game_presets"},
};
const StubName kSwitchStubs[] = {
    {"switch_get_operation_mode"},
    {"switch_get_performance_mode"},
    {"switch_set_performance_config"},
    {"switch_set_cpu_boost_mode"},
    {"switch_get_performance_config"},
    {"switch_language_get_desired_language"},
    {"switch_set_local_network_mode"},
    {"switch_controller_vibration_permitted"},
    {"switch_controller_show_strap_guide"},
    {"switch_controller_support_show"},
    {"switch_controller_support_set_defaults"},
    {"switch_controller_support_set_all"},
    {"switch_controller_support_set_identification_color"},
    {"switch_controller_support_set_identification_colour"},
    {"switch_controller_support_set_show_explain_text"},
    {"switch_controller_support_set_show_identification_colors"},
    {"switch_controller_support_set_show_identification_colours"},
    {"switch_controller_support_set_left_justify"},
    {"switch_controller_support_set_permit_joycon_dual"},
    {"switch_controller_support_set_singleplayer_only"},
    {"switch_controller_support_set_maintain_connections"},
    {"switch_controller_support_set_player_min"},
    {"switch_controller_support_set_player_max"},
    {"switch_controller_support_set_explain_text"},
    {"switch_controller_support_get_player_count"},
    {"switch_controller_support_get_selected_id"},
    {"switch_controller_joycon_set_holdtype"},
    {"switch_controller_joycon_get_holdtype"},
    {"switch_controller_joycon_left_connected"},
    {"switch_controller_joycon_right_connected"},
    {"switch_controller_set_supported_styles"},
    {"switch_controller_get_supported_styles"},
    {"switch_controller_set_handheld_activation_mode"},
    {"switch_controller_get_handheld_activation_mode"},
    {"switch_controller_vibrate_hd"},
    {"switch_controller_acceleration", kAnyCount},
    {"switch_controller_angular_velocity", kAnyCount},
    {"switch_controller_direction", kAnyCount},
    {"switch_controller_angle", kAnyCount},
    {"switch_controller_is_at_rest", kAnyCount},
    {"switch_controller_get_sixaxis_handle_count"},
    {"switch_controller_set_gyro_zero_drift_mode"},
    {"switch_controller_get_gyro_zero_drift_mode"},
    {"switch_controller_is_sensor_fusion_enabled"},
    {"switch_controller_enable_sensor_fusion"},
    {"switch_controller_set_sensor_fusion_params"},
    {"switch_controller_get_sensor_fusion_params"},
    {"switch_controller_reset_sensor_fusion_params"},
    {"switch_screenshot_disable"},
    {"switch_screenshot_enable"},
    {"switch_screenshot_set_orientation"},
    {"switch_recording_enable"},
    {"switch_recording_disable"},
    {"switch_save_data_mount"},
    {"switch_save_data_commit"},
    {"switch_save_data_unmount"},
    {"switch_theme_set"},
    {"switch_add_ssl_certificate"},
    {"switch_set_net_autoconnect"},
    {"switch_accounts_get_accounts"},
    {"switch_accounts_get_nickname"},
    {"switch_accounts_get_handle"},
    {"switch_accounts_open_preselected_user"},
    {"switch_accounts_open_user"},
    {"switch_accounts_close_user"},
    {"switch_accounts_login_user"},
    {"switch_accounts_is_user_open"},
    {"switch_accounts_is_user_online"},
    {"switch_accounts_select_account", kAnyCount},
    {"switch_accounts_get_online_token"},
    {"switch_accounts_network_service_available"},
    {"switch_irsensor_get_mode"},
    {"switch_irsensor_set_mode"},
    {"switch_accounts_get_netid"},
    {"switch_irsensor_common_config_set_all"},
    {"switch_irsensor_common_config_set_exposure_time"},
    {"switch_irsensor_common_config_set_light_target"},
    {"switch_irsensor_common_config_set_gain"},
    {"switch_irsensor_common_config_is_negative_image_used"},
    {"switch_irsensor_cluster_config_set_defaults"},
    {"switch_irsensor_cluster_config_set_window_of_interest"},
    {"switch_irsensor_cluster_config_set_object_pixel_count_min"},
    {"switch_irsensor_cluster_config_set_object_pixel_count_max"},
    {"switch_irsensor_cluster_config_set_object_intensity_min"},
    {"switch_irsensor_cluster_config_set_external_light_filtering"},
    {"switch_irsensor_cluster_create_state_buffer"},
    {"switch_irsensor_moment_config_set_defaults"},
    {"switch_irsensor_moment_config_set_window_of_interest"},
    {"switch_irsensor_moment_config_set_preprocess"},
    {"switch_irsensor_moment_config_set_preprocess_intensity_threshold"},
    {"switch_irsensor_moment_create_state_buffer"},
    {"switch_irsensor_image_config_set_defaults"},
    {"switch_irsensor_image_config_set_format"},
    {"switch_irsensor_image_config_set_orig_format"},
    {"switch_irsensor_image_config_set_trimming_format"},
    {"switch_irsensor_image_config_set_trimming_start"},
    {"switch_irsensor_image_config_set_external_light_filtering"},
    {"switch_irsensor_image_create_state_buffers"},
    {"switch_irsensor_hand_config_set_mode"},
    {"switch_irsensor_hand_create_state_buffers"},
    {"switch_bnvib_load"},
    {"switch_bnvib_unload"},
    {"switch_bnvib_get_value"},
    {"switch_bnvib_is_looping"},
    {"switch_bnvib_get_loop_end_position"},
    {"switch_bnvib_get_loop_interval"},
    {"switch_bnvib_get_loop_start_position"},
    {"switch_bnvib_get_length"},
    {"switch_bnvib_get_sampling_rate"},
    {"switch_matchmaking_start"},
    {"switch_matchmaking_stop"},
    {"switch_matchmaking_session_create"},
    {"switch_matchmaking_session_leave"},
    {"switch_matchmaking_session_find"},
    {"switch_matchmaking_session_join"},
    {"switch_matchmaking_session_autojoin"},
    {"switch_matchmaking_session_close_participation"},
    {"switch_matchmaking_session_open_participation"},
    {"switch_matchmaking_session_update_description"},
    {"switch_gameserver_login_user"},
    {"switch_gameserver_logout_user"},
    {"switch_controller_get_default_joycon_assignment"},
    {"switch_controller_set_default_joycon_assignment"},
    {"switch_controller_start_lr_assignment"},
    {"switch_controller_stop_lr_assignment"},
    {"switch_leaderboard_get_scores", kAnyCount},
    {"switch_leaderboard_post_score"},
    {"switch_leaderboard_post_common_data", kAnyCount},
    {"switch_npln_login_prearranged_user"},
    {"switch_npln_leaderboard_set_user_data", kAnyCount},
    {"switch_npln_leaderboard_get_user_data"},
    {"switch_npln_leaderboard_set_score", kAnyCount},
    {"switch_npln_leaderboard_delete_score"},
    {"switch_npln_leaderboard_get_scores_range"},
    {"switch_npln_leaderboard_get_scores_near"},
    {"switch_npln_leaderboard_get_scores_near_user"},
    {"switch_npln_leaderboard_get_scores_of_users"},
    {"switch_npln_leaderboard_get_scores_of_friends"},
    {"switch_npln_session_create", kAnyCount},
    {"switch_npln_session_join", kAnyCount},
    {"switch_npln_session_join_alias", kAnyCount},
    {"switch_npln_session_find", kAnyCount},
    {"switch_npln_session_matchmake", kAnyCount},
    {"switch_npln_session_destroy"},
    {"switch_npln_session_update"},
    {"switch_npln_session_create_alias"},
    {"switch_npln_session_send_data"},
    {"switch_npln_session_send_reliable"},
    {"switch_npln_session_stream_open"},
    {"switch_npln_session_stream_send"},
    {"switch_npln_session_stream_close"},
    {"switch_error_show_os_code"},
    {"switch_error_get_os_code_info"},
    {"switch_error_begin"},
    {"switch_error_end"},
    {"switch_error_set_application_code"},
    {"switch_error_set_dialog_message"},
    {"switch_error_set_fullscreen_message"},
    {"switch_error_set_language_code"},
    {"switch_free_communication_start"},
    {"switch_free_communication_end"},
    {"switch_free_communication_available"},
    {"switch_check_profanity"},
    {"switch_mask_profanity"},
};

const StubRun kPlatformStubRuns[] = {
    Run(kPushStubs, Builtin_StubZero),         Run(kAchievementStubs, Builtin_StubZero),
    Run(kClickableStubs, Builtin_StubZero),    Run(kAnalyticsStubs, Builtin_StubZero),
    Run(kWinphoneStubs, Builtin_StubZero),     Run(kPs4Stubs, Builtin_StubMinusOne),
    Run(kXboxoneStubs, Builtin_StubMinusOne),  Run(kXboxseriesxsStubs, Builtin_StubMinusOne),
    Run(kXboxliveStubs, Builtin_StubMinusOne), Run(kUwpServiceStubs, Builtin_StubMinusOne),
    Run(kPsnStubs, Builtin_StubMinusOne),      Run(kMatchmakingStubs, Builtin_StubMinusOne),
    Run(kVxcStubs, Builtin_StubMinusOne),      Run(kVxcZeroStubs, Builtin_StubZero),
    Run(kVxStubs, Builtin_StubZero),           Run(kPs5Stubs, Builtin_StubMinusOne),
    Run(kSwitchStubs, Builtin_StubMinusOne),
};

const StubName kWin8Stubs[] = {
    {"win8_livetile_tile_notification"},
    {"win8_livetile_tile_clear"},
    {"win8_livetile_badge_notification"},
    {"win8_livetile_badge_clear"},
    {"win8_livetile_queue_enable"},
    {"win8_appbar_enable"},
    {"win8_appbar_add_element"},
    {"win8_appbar_remove_element"},
    {"win8_share_image"},
    {"win8_share_screenshot"},
    {"win8_share_file"},
    {"win8_share_url"},
    {"win8_share_text"},
    {"win8_settingscharm_add_entry"},
    {"win8_settingscharm_add_html_entry"},
    {"win8_settingscharm_add_xaml_entry"},
    {"win8_settingscharm_set_xaml_property"},
    {"win8_settingscharm_get_xaml_property"},
    {"win8_settingscharm_remove_entry"},
    {"win8_search_enable"},
    {"win8_search_disable"},
    {"win8_search_add_suggestions"},
    {"win8_device_touchscreen_available"},
    {"win8_secondarytile_pin"},
    {"win8_secondarytile_delete"},
    {"win8_secondarytile_badge_notification"},
    {"win8_livetile_notification_begin"},
    {"win8_livetile_notification_secondary_begin"},
    {"win8_livetile_notification_expiry"},
    {"win8_livetile_notification_tag"},
    {"win8_livetile_notification_text_add"},
    {"win8_livetile_notification_image_add"},
    {"win8_livetile_notification_end"},
};
const StubName kUwpTileStubs[] = {
    {"uwp_livetile_tile_clear"},
    {"uwp_livetile_badge_notification"},
    {"uwp_livetile_badge_clear"},
    {"uwp_livetile_queue_enable"},
    {"uwp_secondarytile_pin"},
    {"uwp_secondarytile_delete"},
    {"uwp_secondarytile_badge_notification"},
    {"uwp_secondarytile_tile_clear"},
    {"uwp_secondarytile_badge_clear"},
    {"uwp_livetile_notification_begin"},
    {"uwp_livetile_notification_secondary_begin"},
    {"uwp_livetile_notification_expiry"},
    {"uwp_livetile_notification_tag"},
    {"uwp_livetile_notification_text_add"},
    {"uwp_livetile_notification_image_add"},
    {"uwp_livetile_notification_end"},
    {"uwp_livetile_notification_template_add"},
    {"uwp_appbar_enable"},
    {"uwp_appbar_add_element"},
    {"uwp_appbar_remove_element"},
};

// The cloud store of this platform: it takes no request, so none is ever
// started and no completion is posted.
void CloudHook_Save(const char*, const char*) {}
void CloudHook_Synchronise() {}
void ShopHook_LeaveRating(const char*, const char*, const char*, const char*) {}

// The argument checks shared by the two cloud saves; false after reporting.
bool CloudArgumentsValid(int32_t argc, const RValue* args)
{
    if (argc != 2) {
        Code_RaiseError("Illegal argument count");
        return false;
    }
    if (args[0].Kind() != VALUE_STRING && args[1].Kind() != VALUE_STRING) {
        Code_RaiseError("Illegal argument type");
        return false;
    }
    return true;
}

// The whole file, from the save area when it is there, else from beside the game data.
uint8_t* ReadCloudFile(const char* name)
{
    int size = 0;
    if (LoadSave_SaveFileExists(name)) return LoadSave_ReadSaveFile(name, &size);
    if (LoadSave_FileExists(name)) return LoadSave_ReadBundleFile(name, &size);
    return nullptr;
}

} // namespace

void Builtin_StubMinusOne(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitReal(&result, -1.0); }

void Builtin_StubZero(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitReal(&result, 0.0); }

void Win8_StubUnsupported(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitReal(&result, 0.0);
    g_MainConsole->Output("Windows8 functionality not supported\n");
}

void UWP_StubUnsupported(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitReal(&result, 0.0);
    g_MainConsole->Output("Windows UWP functionality not supported\n");
}

void F_CloudFileSave(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue_InitReal(&result, 0.0);
    if (!CloudArgumentsValid(argc, args)) return;
    const char* name = Arg_GetString(args, 0);
    uint8_t* text = ReadCloudFile(name);
    if (text == nullptr) {
        g_MainConsole->Output("ERROR!!! :: Failed to open file: %s\n", name != nullptr ? name : "");
        return;
    }
    CloudHook_Save(reinterpret_cast<const char*>(text), Arg_GetString(args, 1));
    LoadSave_FreeBlock(text);
    RValue_InitReal(&result, Async_PeekRequestId());
}

void F_CloudStringSave(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue_InitReal(&result, 0.0);
    if (!CloudArgumentsValid(argc, args)) return;
    CloudHook_Save(Arg_GetString(args, 0), Arg_GetString(args, 1));
    RValue_InitReal(&result, Async_PeekRequestId());
}

void F_CloudSynchronise(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    CloudHook_Synchronise();
    RValue_InitReal(&result, Async_PeekRequestId());
}

void F_ShopLeaveRating(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    const char* texts[4] = {"", "", "", ""};
    for (int32_t i = 0; i < argc && i < 4; ++i) texts[i] = Arg_GetString(args, i);
    ShopHook_LeaveRating(texts[0], texts[1], texts[2], texts[3]);
}

void F_ExtensionStubfuncString(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitStaticString(&result, "");
}

void PlatformStubs_AddCloudFunctions()
{
    Function_Add("cloud_file_save", F_CloudFileSave, 2, false);
    Function_Add("cloud_string_save", F_CloudStringSave, 2, false);
    Function_Add("cloud_synchronise", F_CloudSynchronise, 0, false);
}

void PlatformStubs_AddShopFunctions() { Function_Add("shop_leave_rating", F_ShopLeaveRating, 4, false); }

void PlatformStubs_AddExtensionStubs()
{
    Function_Add("extension_stubfunc_real", Builtin_StubZero, 0, false);
    Function_Add("extension_stubfunc_string", F_ExtensionStubfuncString, 0, false);
}

void PlatformStubs_AddServiceFunctions()
{
    PlatformStubs_AddCloudFunctions();
    PlatformStubs_AddShopFunctions();
    PlatformStubs_AddExtensionStubs();
}

void PlatformStubs_AddFunctions()
{
    for (const StubRun& run : kPlatformStubRuns) AddRun(run);
}

void Win8_AddFunctions()
{
    AddRun(Run(kWin8Stubs, Win8_StubUnsupported));
    AddRun(Run(kUwpTileStubs, UWP_StubUnsupported));
}
