#pragma once

#include <cstdint>

namespace quorvel::ipc {

// The `type` of a message header. The application itself sends Hello, ReqCloseWindow,
// StateSnapshot, StateDiff and Heartbeat, and reads Welcome, StateDiff and CmdCloseWindow;
// the rest is the protocol's vocabulary for display programs and other peers.
enum class MessageType : std::uint16_t {
    Hello = 0x0001,
    Welcome = 0x0002,

    RespOk = 0x0010,
    RespErr = 0x0011,
    RespFigureCreated = 0x0012,
    RespAxesCreated = 0x0013,
    RespSeriesAdded = 0x0014,
    RespFigureList = 0x0015,

    ReqCreateWindow = 0x0100,
    ReqCloseWindow = 0x0101,
    ReqDetachFigure = 0x0102,
    ReqReconnect = 0x0103,

    CmdAssignFigures = 0x0200,
    CmdRemoveFigure = 0x0201,
    CmdSetActive = 0x0202,
    CmdCloseWindow = 0x0203,

    StateSnapshot = 0x0300,
    StateDiff = 0x0301,
    AckState = 0x0302,

    EvtWindowClosed = 0x0400,
    EvtFigureDestroyed = 0x0401,
    EvtInput = 0x0402,
    Heartbeat = 0x0403,

    ReqCreateFigure = 0x0500,
    ReqDestroyFigure = 0x0501,
    ReqCloseFigure = 0x0502,
    ReqShow = 0x0503,
    ReqCreateAxes = 0x0504,
    ReqAddSeries = 0x0505,
    ReqRemoveSeries = 0x0506,
    ReqSetData = 0x0507,
    ReqAppendData = 0x0508,
    ReqUpdateProperty = 0x0509,
    ReqUpdateBatch = 0x050A,
};

// What one change of a StateDiff does. Other values pass through untouched.
enum class DiffOpType : std::uint8_t {
    SetAxisLimits = 1,
    SetSeriesData = 12,
    SetKnobValue = 20,
};

}  // namespace quorvel::ipc
