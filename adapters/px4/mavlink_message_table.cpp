// Written by scripts/mavlink_message_table from the public MAVLink definitions of the
// common message set; regenerate rather than edit.
#include "adapters/px4/mavlink_message_table.hpp"

#include <algorithm>
#include <iterator>

namespace quorvel::adapters::px4 {
namespace {

// id, CRC_EXTRA, payload length without and with extension fields; ascending by id.
constexpr MavlinkMessageInfo kCommonMessages[] = {
    {0, 50, 9, 9},  // HEARTBEAT
    {1, 124, 31, 43},  // SYS_STATUS
    {2, 137, 12, 12},  // SYSTEM_TIME
    {4, 237, 14, 14},  // PING
    {5, 217, 28, 28},  // CHANGE_OPERATOR_CONTROL
    {6, 104, 3, 3},  // CHANGE_OPERATOR_CONTROL_ACK
    {7, 119, 32, 32},  // AUTH_KEY
    {8, 117, 36, 36},  // LINK_NODE_STATUS
    {11, 89, 6, 6},  // SET_MODE
    {20, 214, 20, 20},  // PARAM_REQUEST_READ
    {21, 159, 2, 2},  // PARAM_REQUEST_LIST
    {22, 220, 25, 25},  // PARAM_VALUE
    {23, 168, 23, 23},  // PARAM_SET
    {24, 24, 30, 52},  // GPS_RAW_INT
    {25, 23, 101, 101},  // GPS_STATUS
    {26, 170, 22, 24},  // SCALED_IMU
    {27, 144, 26, 29},  // RAW_IMU
    {28, 67, 16, 16},  // RAW_PRESSURE
    {29, 115, 14, 16},  // SCALED_PRESSURE
    {30, 39, 28, 28},  // ATTITUDE
    {31, 246, 32, 48},  // ATTITUDE_QUATERNION
    {32, 185, 28, 28},  // LOCAL_POSITION_NED
    {33, 104, 28, 28},  // GLOBAL_POSITION_INT
    {34, 237, 22, 22},  // RC_CHANNELS_SCALED
    {35, 244, 22, 22},  // RC_CHANNELS_RAW
    {36, 222, 21, 37},  // SERVO_OUTPUT_RAW
    {37, 212, 6, 7},  // MISSION_REQUEST_PARTIAL_LIST
    {38, 9, 6, 7},  // MISSION_WRITE_PARTIAL_LIST
    {39, 254, 37, 38},  // MISSION_ITEM
    {40, 230, 4, 5},  // MISSION_REQUEST
    {41, 28, 4, 4},  // MISSION_SET_CURRENT
    {42, 28, 2, 18},  // MISSION_CURRENT
    {43, 132, 2, 3},  // MISSION_REQUEST_LIST
    {44, 221, 4, 9},  // MISSION_COUNT
    {45, 232, 2, 3},  // MISSION_CLEAR_ALL
    {46, 11, 2, 2},  // MISSION_ITEM_REACHED
    {47, 153, 3, 8},  // MISSION_ACK
    {48, 41, 13, 21},  // SET_GPS_GLOBAL_ORIGIN
    {49, 39, 12, 20},  // GPS_GLOBAL_ORIGIN
    {50, 78, 37, 37},  // PARAM_MAP_RC
    {51, 196, 4, 5},  // MISSION_REQUEST_INT
    {54, 15, 27, 27},  // SAFETY_SET_ALLOWED_AREA
    {55, 3, 25, 25},  // SAFETY_ALLOWED_AREA
    {61, 167, 72, 72},  // ATTITUDE_QUATERNION_COV
    {62, 183, 26, 26},  // NAV_CONTROLLER_OUTPUT
    {63, 119, 181, 181},  // GLOBAL_POSITION_INT_COV
    {64, 191, 225, 225},  // LOCAL_POSITION_NED_COV
    {65, 118, 42, 42},  // RC_CHANNELS
    {66, 148, 6, 6},  // REQUEST_DATA_STREAM
    {67, 21, 4, 4},  // DATA_STREAM
    {69, 243, 11, 30},  // MANUAL_CONTROL
    {70, 124, 18, 38},  // RC_CHANNELS_OVERRIDE
    {73, 38, 37, 38},  // MISSION_ITEM_INT
    {74, 20, 20, 20},  // VFR_HUD
    {75, 158, 35, 35},  // COMMAND_INT
    {76, 152, 33, 33},  // COMMAND_LONG
    {77, 143, 3, 10},  // COMMAND_ACK
    {80, 14, 4, 4},  // COMMAND_CANCEL
    {81, 106, 22, 22},  // MANUAL_SETPOINT
    {82, 49, 39, 51},  // SET_ATTITUDE_TARGET
    {83, 22, 37, 37},  // ATTITUDE_TARGET
    {84, 143, 53, 53},  // SET_POSITION_TARGET_LOCAL_NED
    {85, 140, 51, 51},  // POSITION_TARGET_LOCAL_NED
    {86, 5, 53, 53},  // SET_POSITION_TARGET_GLOBAL_INT
    {87, 150, 51, 51},  // POSITION_TARGET_GLOBAL_INT
    {89, 231, 28, 28},  // LOCAL_POSITION_NED_SYSTEM_GLOBAL_OFFSET
    {90, 183, 56, 56},  // HIL_STATE
    {91, 63, 42, 42},  // HIL_CONTROLS
    {92, 54, 33, 33},  // HIL_RC_INPUTS_RAW
    {93, 47, 81, 81},  // HIL_ACTUATOR_CONTROLS
    {100, 175, 26, 34},  // OPTICAL_FLOW
    {101, 102, 32, 117},  // GLOBAL_VISION_POSITION_ESTIMATE
    {102, 158, 32, 117},  // VISION_POSITION_ESTIMATE
    {103, 208, 20, 57},  // VISION_SPEED_ESTIMATE
    {104, 56, 32, 116},  // VICON_POSITION_ESTIMATE
    {105, 93, 62, 63},  // HIGHRES_IMU
    {106, 138, 44, 44},  // OPTICAL_FLOW_RAD
    {107, 108, 64, 65},  // HIL_SENSOR
    {108, 32, 84, 92},  // SIM_STATE
    {109, 185, 9, 9},  // RADIO_STATUS
    {110, 84, 254, 254},  // FILE_TRANSFER_PROTOCOL
    {111, 34, 16, 18},  // TIMESYNC
    {112, 174, 12, 12},  // CAMERA_TRIGGER
    {113, 124, 36, 39},  // HIL_GPS
    {114, 237, 44, 44},  // HIL_OPTICAL_FLOW
    {115, 4, 64, 64},  // HIL_STATE_QUATERNION
    {116, 76, 22, 24},  // SCALED_IMU2
    {117, 128, 6, 6},  // LOG_REQUEST_LIST
    {118, 56, 14, 14},  // LOG_ENTRY
    {119, 116, 12, 12},  // LOG_REQUEST_DATA
    {120, 134, 97, 97},  // LOG_DATA
    {121, 237, 2, 2},  // LOG_ERASE
    {122, 203, 2, 2},  // LOG_REQUEST_END
    {123, 250, 113, 113},  // GPS_INJECT_DATA
    {124, 87, 35, 57},  // GPS2_RAW
    {125, 203, 6, 6},  // POWER_STATUS
    {126, 220, 79, 81},  // SERIAL_CONTROL
    {127, 25, 35, 35},  // GPS_RTK
    {128, 226, 35, 35},  // GPS2_RTK
    {129, 46, 22, 24},  // SCALED_IMU3
    {130, 29, 13, 13},  // DATA_TRANSMISSION_HANDSHAKE
    {131, 223, 255, 255},  // ENCAPSULATED_DATA
    {132, 85, 14, 39},  // DISTANCE_SENSOR
    {133, 6, 18, 18},  // TERRAIN_REQUEST
    {134, 229, 43, 43},  // TERRAIN_DATA
    {135, 203, 8, 8},  // TERRAIN_CHECK
    {136, 1, 22, 22},  // TERRAIN_REPORT
    {137, 195, 14, 16},  // SCALED_PRESSURE2
    {138, 109, 36, 120},  // ATT_POS_MOCAP
    {139, 168, 43, 43},  // SET_ACTUATOR_CONTROL_TARGET
    {140, 181, 41, 41},  // ACTUATOR_CONTROL_TARGET
    {141, 47, 32, 32},  // ALTITUDE
    {142, 72, 243, 243},  // RESOURCE_REQUEST
    {143, 131, 14, 16},  // SCALED_PRESSURE3
    {144, 127, 93, 93},  // FOLLOW_TARGET
    {146, 103, 100, 100},  // CONTROL_SYSTEM_STATE
    {147, 154, 36, 54},  // BATTERY_STATUS
    {148, 178, 60, 78},  // AUTOPILOT_VERSION
    {149, 200, 30, 60},  // LANDING_TARGET
    {162, 189, 8, 9},  // FENCE_STATUS
    {192, 36, 44, 54},  // MAG_CAL_REPORT
    {225, 208, 65, 73},  // EFI_STATUS
    {230, 163, 42, 42},  // ESTIMATOR_STATUS
    {231, 105, 40, 40},  // WIND_COV
    {232, 151, 63, 65},  // GPS_INPUT
    {233, 35, 182, 182},  // GPS_RTCM_DATA
    {234, 150, 40, 40},  // HIGH_LATENCY
    {235, 179, 42, 42},  // HIGH_LATENCY2
    {241, 90, 32, 32},  // VIBRATION
    {242, 104, 52, 60},  // HOME_POSITION
    {243, 85, 53, 61},  // SET_HOME_POSITION
    {244, 95, 6, 6},  // MESSAGE_INTERVAL
    {245, 130, 2, 2},  // EXTENDED_SYS_STATE
    {246, 184, 38, 38},  // ADSB_VEHICLE
    {247, 81, 19, 19},  // COLLISION
    {248, 8, 254, 254},  // V2_EXTENSION
    {249, 204, 36, 36},  // MEMORY_VECT
    {250, 49, 30, 30},  // DEBUG_VECT
    {251, 170, 18, 18},  // NAMED_VALUE_FLOAT
    {252, 44, 18, 18},  // NAMED_VALUE_INT
    {253, 83, 51, 54},  // STATUSTEXT
    {254, 46, 9, 9},  // DEBUG
    {256, 71, 42, 42},  // SETUP_SIGNING
    {257, 131, 9, 9},  // BUTTON_CHANGE
    {258, 187, 32, 232},  // PLAY_TUNE
    {259, 92, 235, 237},  // CAMERA_INFORMATION
    {260, 146, 5, 14},  // CAMERA_SETTINGS
    {261, 179, 27, 61},  // STORAGE_INFORMATION
    {262, 12, 18, 23},  // CAMERA_CAPTURE_STATUS
    {263, 133, 255, 255},  // CAMERA_IMAGE_CAPTURED
    {264, 49, 28, 32},  // FLIGHT_INFORMATION
    {265, 26, 16, 20},  // MOUNT_ORIENTATION
    {266, 193, 255, 255},  // LOGGING_DATA
    {267, 35, 255, 255},  // LOGGING_DATA_ACKED
    {268, 14, 4, 4},  // LOGGING_ACK
    {269, 109, 213, 215},  // VIDEO_STREAM_INFORMATION
    {270, 59, 19, 20},  // VIDEO_STREAM_STATUS
    {271, 22, 52, 53},  // CAMERA_FOV_STATUS
    {275, 126, 31, 32},  // CAMERA_TRACKING_IMAGE_STATUS
    {276, 18, 49, 50},  // CAMERA_TRACKING_GEO_STATUS
    {277, 62, 30, 30},  // CAMERA_THERMAL_RANGE
    {280, 70, 33, 33},  // GIMBAL_MANAGER_INFORMATION
    {281, 48, 13, 13},  // GIMBAL_MANAGER_STATUS
    {282, 123, 35, 35},  // GIMBAL_MANAGER_SET_ATTITUDE
    {283, 74, 144, 149},  // GIMBAL_DEVICE_INFORMATION
    {284, 99, 32, 32},  // GIMBAL_DEVICE_SET_ATTITUDE
    {285, 137, 40, 49},  // GIMBAL_DEVICE_ATTITUDE_STATUS
    {286, 210, 53, 57},  // AUTOPILOT_STATE_FOR_GIMBAL_DEVICE
    {287, 1, 23, 23},  // GIMBAL_MANAGER_SET_PITCHYAW
    {288, 20, 23, 23},  // GIMBAL_MANAGER_SET_MANUAL_CONTROL
    {290, 251, 46, 46},  // ESC_INFO
    {291, 10, 57, 57},  // ESC_STATUS
    {295, 234, 12, 12},  // AIRSPEED
    {296, 158, 41, 41},  // GLOBAL_POSITION_SENSOR
    {299, 19, 96, 98},  // WIFI_CONFIG_AP
    {300, 217, 22, 22},  // PROTOCOL_VERSION
    {301, 243, 58, 58},  // AIS_VESSEL
    {310, 28, 17, 17},  // UAVCAN_NODE_STATUS
    {311, 95, 116, 116},  // UAVCAN_NODE_INFO
    {320, 243, 20, 20},  // PARAM_EXT_REQUEST_READ
    {321, 88, 2, 2},  // PARAM_EXT_REQUEST_LIST
    {322, 243, 149, 149},  // PARAM_EXT_VALUE
    {323, 78, 147, 147},  // PARAM_EXT_SET
    {324, 132, 146, 146},  // PARAM_EXT_ACK
    {330, 23, 158, 167},  // OBSTACLE_DISTANCE
    {331, 91, 230, 233},  // ODOMETRY
    {332, 236, 239, 239},  // TRAJECTORY_REPRESENTATION_WAYPOINTS
    {333, 231, 109, 109},  // TRAJECTORY_REPRESENTATION_BEZIER
    {334, 72, 10, 53},  // CELLULAR_STATUS
    {335, 225, 24, 24},  // ISBD_LINK_STATUS
    {336, 245, 84, 84},  // CELLULAR_CONFIG
    {339, 199, 5, 5},  // RAW_RPM
    {340, 99, 70, 70},  // UTM_GLOBAL_POSITION
    {345, 209, 21, 21},  // PARAM_ERROR
    {350, 232, 20, 252},  // DEBUG_FLOAT_ARRAY
    {360, 11, 25, 25},  // ORBIT_EXECUTION_STATUS
    {361, 93, 33, 33},  // FIGURE_EIGHT_EXECUTION_STATUS
    {370, 75, 87, 109},  // SMART_BATTERY_INFO
    {371, 10, 26, 26},  // FUEL_STATUS
    {372, 26, 140, 140},  // BATTERY_INFO
    {373, 117, 42, 42},  // GENERATOR_STATUS
    {375, 251, 140, 140},  // ACTUATOR_OUTPUT_STATUS
    {376, 199, 8, 8},  // RELAY_STATUS
    {380, 232, 20, 20},  // TIME_ESTIMATE_TO_TARGET
    {385, 147, 133, 133},  // TUNNEL
    {386, 132, 16, 16},  // CAN_FRAME
    {387, 4, 72, 72},  // CANFD_FRAME
    {388, 8, 37, 37},  // CAN_FILTER_MODIFY
    {390, 156, 238, 240},  // ONBOARD_COMPUTER_STATUS
    {395, 0, 212, 212},  // COMPONENT_INFORMATION
    {396, 50, 160, 160},  // COMPONENT_INFORMATION_BASIC
    {397, 182, 108, 108},  // COMPONENT_METADATA
    {400, 110, 254, 254},  // PLAY_TUNE_V2
    {401, 183, 6, 6},  // SUPPORTED_TUNES
    {410, 160, 53, 53},  // EVENT
    {411, 106, 3, 3},  // CURRENT_EVENT_SEQUENCE
    {412, 33, 6, 6},  // REQUEST_EVENT
    {413, 77, 7, 7},  // RESPONSE_EVENT_ERROR
    {435, 134, 46, 47},  // AVAILABLE_MODES
    {436, 193, 9, 9},  // CURRENT_MODE
    {437, 30, 1, 1},  // AVAILABLE_MODES_MONITOR
    {440, 66, 35, 35},  // ILLUMINATOR_STATUS
    {9000, 113, 137, 137},  // WHEEL_DISTANCE
    {9005, 117, 34, 34},  // WINCH_STATUS
    {12900, 114, 44, 44},  // OPEN_DRONE_ID_BASIC_ID
    {12901, 254, 59, 59},  // OPEN_DRONE_ID_LOCATION
    {12902, 140, 53, 53},  // OPEN_DRONE_ID_AUTHENTICATION
    {12903, 249, 46, 46},  // OPEN_DRONE_ID_SELF_ID
    {12904, 77, 54, 54},  // OPEN_DRONE_ID_SYSTEM
    {12905, 49, 43, 43},  // OPEN_DRONE_ID_OPERATOR_ID
    {12915, 94, 249, 249},  // OPEN_DRONE_ID_MESSAGE_PACK
    {12918, 139, 51, 51},  // OPEN_DRONE_ID_ARM_STATUS
    {12919, 7, 18, 18},  // OPEN_DRONE_ID_SYSTEM_UPDATE
    {12920, 20, 5, 5},  // HYGROMETER_SENSOR
};

}  // namespace

std::span<const MavlinkMessageInfo> mavlink_common_messages() { return kCommonMessages; }

const MavlinkMessageInfo* find_mavlink_common_message(std::uint32_t id) {
    const auto* end = std::end(kCommonMessages);
    const auto* found = std::lower_bound(std::begin(kCommonMessages), end, id,
                                         [](const MavlinkMessageInfo& info, std::uint32_t key) {
                                             return info.id < key;
                                         });
    return found != end && found->id == id ? found : nullptr;
}

}  // namespace quorvel::adapters::px4
