#pragma once

// Route groups of the API, each in its own source file.

#include "request_pipeline.h"
#include "server_context.h"

namespace devserver {

// /auth/login, /auth/register, /auth/forgot-password, /auth/autologin and the
// links printed to the log: /auth/verify-email, /auth/reset-password.
void addAuthRoutes(RouteTable &routes, ServerContext &context);

// PATCH /users/me, /auth/change-password, /auth/change-email, /auth/confirm-email.
void addAccountRoutes(RouteTable &routes, ServerContext &context);

// /auth/2fa/setup, /auth/2fa/enable, /auth/2fa/disable.
void addTwoFactorRoutes(RouteTable &routes, ServerContext &context);

// GET /auth/sessions, DELETE /auth/sessions/{id}, POST /auth/sessions/revoke-others.
void addSessionRoutes(RouteTable &routes, ServerContext &context);

// GET /ip/json (with ?format=json) and GET /ip/text.
void addIpEchoRoutes(RouteTable &routes);

} // namespace devserver
