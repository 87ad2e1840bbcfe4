// The least a start of any page costs here: a window with the web view and a static page of a
// few lines of text, with no script, no host and no settings. The measuring script times its
// starts as it times the program's, to the first painted frame, so the two can be compared.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static const char PAGE[] =
    "<!doctype html><html><body style='background:#080c14;color:#e2e8f0;font:16px sans-serif'>"
    "<h1 style='color:#00bcd4'>Reference</h1><p>A few lines of text in a few colours, so that"
    " the first frame shows as many shades as the program's.</p>"
    "<p style='color:#76ff03'>Green</p><p style='color:#ff1744'>Red</p></body></html>";

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 420, 620);
  // The timer looks for the window of this role, as it does for the program's.
  gtk_window_set_role(GTK_WINDOW(window), "main");
  WebKitWebView *view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  // As the program draws on a machine whose OpenGL runs on the CPU.
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  webkit_web_view_load_html(view, PAGE, NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
