from django.urls import path
from oauth2_provider import views as oauth2_views

from cae_servidor.cuentas import PREFIJO
from cae_servidor.perfil.views import perfil

urlpatterns = [
    path(PREFIJO + "o/token/", oauth2_views.TokenView.as_view()),
    path(PREFIJO + "o/introspect/", oauth2_views.IntrospectTokenView.as_view()),
    path(PREFIJO + "profile", perfil),
]
