/*
 * Holds one program-wide project pointer, null until set, never deleted here.
 */
#include "select/ProjectServices.h"

namespace {
ProjectServices* g_project = nullptr;
} // namespace

void SetProjectServices(ProjectServices* services)
{
    g_project = services;
}

ProjectServices* GetProjectServices()
{
    return g_project;
}
