#pragma once

// Every message kind of the multi-process protocol and its payload record.
#include "app/ipc/handshake_records.hpp"
#include "app/ipc/message_type.hpp"
#include "app/ipc/protocol_version.hpp"
#include "app/ipc/request_records.hpp"
#include "app/ipc/response_records.hpp"
#include "app/ipc/state_records.hpp"
#include "app/ipc/window_records.hpp"
