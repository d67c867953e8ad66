// libdbus-1.a carries the socket activation of a bus daemon, which asks libsystemd for the sockets it
// inherited. A client never gets there; these answers ("none") keep libsystemd out of the host's start.
extern "C" int sd_listen_fds(int) {
    return 0;
}

extern "C" int sd_is_socket(int, int, int, int) {
    return 0;
}
