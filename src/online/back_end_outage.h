// Telling "the back end is not there" apart from "the back end answered".
//
// During a deploy, an overload or behind a captive portal something in front of the back end answers in
// its place: a gateway's 502 page, a 503 with no body, a 429. Such a reply says nothing about the request
// itself, so it is handled like no reply at all: the user stays signed in and the request is tried again
// later. Only what the back end itself answers may change the user's state.
#pragma once

#include "online/network_client.h"

// Whether `reply` came from no back end: no reply, or a status of 500 and above, 408 or 429.
inline bool IsBackEndOutage(const HttpReply& reply)
{
    return !reply.Received() || reply.httpStatus >= 500 || reply.httpStatus == 408 || reply.httpStatus == 429;
}
