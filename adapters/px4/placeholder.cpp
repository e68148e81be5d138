// The adapters library gains its sources as the flight-log reader and telemetry land.
namespace quorvel::adapters::px4 {}
