/*
 * Process entry point; exits with the status run_shell returns.
 */
#include "gtk/shell_app.hpp"

int main(int argc, char** argv) { return zeku::gtk::run_shell(argc, argv); }
