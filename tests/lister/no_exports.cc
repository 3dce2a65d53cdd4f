// A library named as the plug-in that exports none of its functions.
int kyv_fake_plugin_marker = 1;
