// LeakSanitizer reports leaks at exit, when the Vulkan loader has already unloaded the
// drivers and layers it opened; their frames then show as "<unknown module>" and no
// suppression can name them. In the test programs, libraries simply stay loaded until exit.
extern "C" int dlclose(void*) { return 0; }
