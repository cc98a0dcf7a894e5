# fuzzyfand@.service, the unit of one room, made from fuzzyfand.service so that both share every
# setting but the room's: each fuzzyfand command gets --instance %i, and the room has its own
# runtime folder (/run/fuzzyfan-%i, beside /run/fuzzyfan, which systemd removes with all it holds
# when fuzzyfand.service stops) and state folder (/var/lib/fuzzyfan/%i). systemd has no drop-in
# that both a plain unit and a template's instances read, hence one file made from the other.
set(fuzzyfan_plain_unit ${CMAKE_CURRENT_SOURCE_DIR}/packaging/fuzzyfand.service)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${fuzzyfan_plain_unit})
file(READ ${fuzzyfan_plain_unit} fuzzyfan_room_unit)
# Pairs of a pattern and its replacement; each pattern must match, so that a changed plain unit
# cannot leave a room on fuzzyfand.service's files.
set(fuzzyfan_room_edits
    "\nDescription=([^\n]*)" "\nDescription=\\1, room %i"
    "=/usr/sbin/fuzzyfand" "=/usr/sbin/fuzzyfand --instance %i"
    "\nRuntimeDirectory=fuzzyfan\n" "\nRuntimeDirectory=fuzzyfan-%i\n"
    "\nStateDirectory=fuzzyfan\n" "\nStateDirectory=fuzzyfan/%i\n"
    "/run/fuzzyfan," "/run/fuzzyfan-%i,"
    "/var/lib/fuzzyfan\\." "/var/lib/fuzzyfan/%i.")
while(fuzzyfan_room_edits)
    list(POP_FRONT fuzzyfan_room_edits pattern replacement)
    if(NOT fuzzyfan_room_unit MATCHES "${pattern}")
        message(FATAL_ERROR "packaging/fuzzyfand.service has no \"${pattern}\" for fuzzyfand@.service")
    endif()
    string(REGEX REPLACE "${pattern}" "${replacement}" fuzzyfan_room_unit "${fuzzyfan_room_unit}")
endwhile()
file(WRITE ${fuzzyfan_stage_dir}/fuzzyfand@.service
    "# One room: fuzzyfand@NAME.service reads /etc/fuzzyfan/NAME.toml. Made from fuzzyfand.service.\n"
    "${fuzzyfan_room_unit}")
install(FILES ${fuzzyfan_stage_dir}/fuzzyfand@.service DESTINATION lib/systemd/system)
